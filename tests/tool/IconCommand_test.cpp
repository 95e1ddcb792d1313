// zrkeel icon under a temporary desktop (the tool is a fresh process of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/MissingParts.h"
#include "tests/support/TemporaryDesktop.h"

namespace {

using namespace zrkeel::testing;

// Runs the icon subcommand against a desktop made for the test and compares the PNGs it writes
// with known colours, with each other or with a theme's own file. SetUp puts a small PDF in the
// desktop's work folder, work() names paths there, and run() passes the desktop's environment so
// that the tool sees the same files and themes. Many runs write to one output path; a picture
// needed later is loaded before the next run replaces it.
class IconCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (toolPath().empty()) return zrkeel::testing::skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // test starts the tool. Names such as gone and gone.pdf are deliberately not created.
    std::ofstream(desktop_.root() + "/work/paper.pdf") << "%PDF-1.4\n";
  }
  // The arguments go as a list, one element a word, so paths need no quotes here.
  ToolResult run(std::vector<std::string> arguments) const { return runTool(arguments, desktop_.environment()); }
  std::string work(const std::string& name) const { return desktop_.root() + "/work/" + name; }
  TemporaryDesktop desktop_;
};

TEST_F(IconCommand, WritesTheIconsOfTheDecisionOrder) {
  const std::string out = work("icon.png");
  ToolResult generic = run({"icon", work("gone"), "--generic-if-missing", "-o", out});
  ASSERT_EQ(generic.status, 0) << generic.err;
  EXPECT_EQ(generic.out, "icon: " + out + "\n");
  // The note goes to standard error although the run succeeds, so text there does not by itself
  // mean failure.
  EXPECT_EQ(generic.err, "zrkeel icon: note: " + work("gone") + ": No such file or directory; writing the icon of its name\n");
  auto image = NSImage::initWithContentsOfFile(out);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{128, 128}));
  EXPECT_TRUE(pixelIs(*image, {64, 64}, kRed, 0));  // the test theme's generic document

  ASSERT_EQ(run({"icon", work("paper.pdf"), "-o", out}).status, 0);
  auto own = NSImage::initWithContentsOfFile(out);
  // With --remote the path is not looked up, so gone.pdf is judged by its extension and must match
  // the icon of the real PDF exactly.
  ASSERT_EQ(run({"icon", work("gone.pdf"), "--remote", "-o", out}).status, 0);
  auto byExtension = NSImage::initWithContentsOfFile(out);
  EXPECT_EQ(meanDifference(*own, *byExtension, {{0, 0}, {128, 128}}), 0);
  // Guards the equality above: two generic documents would be equal too, so the PDF icon must also
  // differ from the generic one.
  EXPECT_GT(meanDifference(*own, *image, {{0, 0}, {128, 128}}), 5);

  // The folder option does not override a known extension: the result is still the PDF icon.
  ASSERT_EQ(run({"icon", work("paper.pdf"), "--folder", "--remote", "-o", out}).status, 0);
  EXPECT_EQ(meanDifference(*NSImage::initWithContentsOfFile(out), *byExtension, {{0, 0}, {128, 128}}), 0);
  ASSERT_EQ(run({"icon", work("Archive.zip"), "--folder", "--remote", "-o", out}).status, 0);
  EXPECT_GT(meanDifference(*NSImage::initWithContentsOfFile(out), *image, {{0, 0}, {128, 128}}), 5);
}

TEST_F(IconCommand, BadgesGoOverTheLowerLeftQuarter) {
  const std::string out = work("icon.png");
  // The missing path without an extension gives the plain red document as background, so a badge
  // shows as a pixel that is no longer red. In the 128 x 128 picture, 100,100 lies outside the
  // lower left quarter and 28,28 inside it.
  for (const char* badge : {"alias", "locked", "mounted", "shared", "caution", "script"}) {
    ToolResult r = run({"icon", work("gone"), "--generic-if-missing", "--badge", badge, "-o", out});
    ASSERT_EQ(r.status, 0) << badge << ": " << r.err;
    auto image = NSImage::initWithContentsOfFile(out);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(pixelIs(*image, {100, 100}, kRed, 0)) << badge;  // the document, upper right
    EXPECT_FALSE(pixelIs(*image, {28, 28}, kRed, 0)) << badge;   // the badge, lower left
  }
}

TEST_F(IconCommand, WithoutAnyThemeTheBuiltInIconsAreDrawn) {
  // Removing a folder that does not exist is no error for remove_all, so a theme absent from this
  // desktop does not stop the loop.
  for (const char* theme : {"data/icons/ZRKeelTest", "share/icons/Adwaita", "share/icons/hicolor"}) {
    std::filesystem::remove_all(desktop_.root() + "/" + theme);
  }
  const std::string document = work("document.png"), folder = work("folder.png");
  ASSERT_EQ(run({"icon", work("paper.pdf"), "-o", document}).status, 0);
  ASSERT_EQ(run({"icon", desktop_.root() + "/work", "--folder", "-o", folder}).status, 0);
  auto page = NSImage::initWithContentsOfFile(document);
  auto box = NSImage::initWithContentsOfFile(folder);
  // Both pointers are checked together here because the lines below dereference them.
  ASSERT_TRUE(page && box);
  EXPECT_TRUE(pixelIs(*page, {64, 60}, kWhite, 0));  // a page, not a transparent square
  EXPECT_FALSE(pixelIs(*box, {64, 64}, kClear, 0));
  EXPECT_GT(meanDifference(*page, *box, {{0, 0}, {128, 128}}), 5);
}

TEST_F(IconCommand, AMissingPathIsRefusedUnlessItsNameIsAskedFor) {
  const std::string out = work("icon.png");
  // The first element spells out its type because the element type of the list cannot be deduced
  // from bare braces.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--folder"}, {"--badge", "locked"}}) {
    std::vector<std::string> arguments{"icon", work("gone.pdf"), "-o", out};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ToolResult r = run(arguments);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "zrkeel icon: " + work("gone.pdf") +
                         ": No such file or directory (--generic-if-missing writes the icon of its name)\n");
    // Holds on each pass because no refused run creates the file. The --remote run, which is meant
    // to succeed, therefore has to come after the loop.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Not looked for on disk: nothing is missing.
  EXPECT_EQ(run({"icon", work("gone.pdf"), "--remote", "-o", out}).err, "");
}

TEST_F(IconCommand, ALinkThatLeadsNowhereHasTheLinksOwnIcon) {
  // A symbolic link can be made without its target. The link itself exists, so the tool must
  // succeed without the missing-file message.
  std::filesystem::create_symlink(work("nowhere.pdf"), work("dangling.pdf"));
  const std::string out = work("icon.png");
  ToolResult r = run({"icon", work("dangling.pdf"), "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // What gio names for it.
  ToolResult gio = runPeer({"gio", "info", "-a", "standard::icon", work("dangling.pdf")}, desktop_.environment());
  ASSERT_EQ(gio.status, 0) << gio.err;
  ASSERT_NE(gio.out.find("standard::icon: inode-symlink"), std::string::npos) << gio.out;
  // The expected picture comes from the theme file for the icon name that gio has just reported,
  // looked up at 128 pixels.
  const std::string png = themePNGForNames(desktop_.root(), {"inode-symlink"}, 128);
  ASSERT_FALSE(png.empty());
  auto icon = NSImage::initWithContentsOfFile(out);
  ASSERT_NE(icon, nullptr);
  // A small difference is allowed, as the tool and the test helper each bring the PNG to size on
  // their own.
  EXPECT_LT(meanDifference(*icon, *scaledPNG(png, 128), {{0, 0}, {128, 128}}), 2);
  // Not the icon of its name, which the library would give.
  ASSERT_EQ(run({"icon", work("nowhere.pdf"), "--generic-if-missing", "-o", out}).status, 0);
  // The first icon is still held in memory while the output now has the icon for the target's
  // name; the two must be clearly different.
  EXPECT_GT(meanDifference(*icon, *NSImage::initWithContentsOfFile(out), {{0, 0}, {128, 128}}), 5);
}

TEST_F(IconCommand, BadArgumentsPrintOneLineAndFail) {
  const std::string out = work("icon.png");
  // In order: no path, no output, two paths, an unknown badge, a badge option without its value,
  // an output folder that does not exist, and two options that exclude each other.
  const std::vector<std::vector<std::string>> cases = {
      {"icon"},
      {"icon", work("paper.pdf")},
      {"icon", work("paper.pdf"), work("gone"), "-o", out},
      {"icon", work("paper.pdf"), "--badge", "sparkly", "-o", out},
      {"icon", work("paper.pdf"), "--badge"},
      {"icon", work("paper.pdf"), "-o", work("no/such/folder/icon.png")},
      {"icon", work("paper.pdf"), "--remote", "--generic-if-missing", "-o", out},
  };
  for (const auto& args : cases) {
    ToolResult r = run(args);
    EXPECT_NE(r.status, 0) << args.size();
    ASSERT_FALSE(r.err.empty()) << args.size();
    // Counts line breaks over the whole message, so a usage text added below the error would fail.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
