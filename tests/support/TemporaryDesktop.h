#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/ToolRunner.h"

namespace zrkeel::testing {

// A desktop of temporary folders for code over GIO: data, configuration, cache and home
// folders of its own; the system's MIME database, settings schemas and the Adwaita and
// hicolor icon themes linked in; a test icon theme ("ZRKeelTest", inheriting Adwaita)
// chosen in gtk-3.0/settings.ini; and one default application, for application/pdf,
// named in mimeapps.list; and a content type for "*.iconless" files whose icons no
// theme holds. The test theme's generic document icon (text-x-generic) is an
// SVG red square inset by an eighth of the icon on each side, beside a 16-pixel PNG of
// it in green. GIO reads the XDG variables once per process, so tests run under such a
// desktop in a fresh process (runTests).
class TemporaryDesktop {
 public:
  TemporaryDesktop();
  TemporaryDesktop(const TemporaryDesktop&) = delete;
  TemporaryDesktop& operator=(const TemporaryDesktop&) = delete;

  // NAME=VALUE settings that put a process under the desktop.
  std::vector<std::string> environment() const;
  const std::string& root() const { return folder_.path(); }

  // Runs the tests of this test program that the gtest filter selects, in a fresh
  // process under the desktop; success when they all ran and passed. Suites that run
  // only there end in "Child", so the test list leaves them out.
  ::testing::AssertionResult runTests(const std::string& filter) const;

  // The root of the desktop this process runs under, or empty outside one.
  static std::string current();

 private:
  TemporaryDirectory folder_;
};

// The PNG that a theme folder of the desktop holds for the first of the names it has,
// themes tried in order (the test theme, Adwaita, hicolor): the smallest at least
// minimumPixels wide, else the largest. Empty when none holds any.
std::string themePNGForNames(const std::string& desktopRoot, const std::vector<std::string>& names,
                             int minimumPixels);

// A PNG scaled into an image of points x points.
std::shared_ptr<NSImage> scaledPNG(const std::string& path, CGFloat points);

// The mean difference of the premultiplied 8-bit components (alpha included) of two
// images over the rectangle, sampled at every point.
double meanDifference(const NSImage& a, const NSImage& b, CGRect rect);

}  // namespace zrkeel::testing
