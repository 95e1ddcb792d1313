// The build installed into a prefix of the test's own: the installed tool's copies are
// served by the installed clipboard owner program, found from the installed library's
// place, on an Xvfb and a headless sway of the test's own (read back by xclip and
// wl-paste); a library copied somewhere without the program refuses to copy, says
// why, and waits for nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Compositor.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/XclipPeer.h"
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using zrkeel::testing::runPeer;
using zrkeel::testing::ScopedSession;
using zrkeel::testing::ToolResult;

// Everything the install puts in place, under a prefix of the test's own.
class InstalledPrefix {
 public:
  InstalledPrefix() {
    ToolResult installed = runPeer({ZRKEEL_CMAKE, "--install", ZRKEEL_BUILD_DIR, "--prefix", folder_.path()}, {}, {},
                                   std::chrono::seconds(120));
    error_ = installed.status == 0 ? "" : installed.out + installed.err;
  }
  const std::string& error() const { return error_; }
  fs::path path(const char* relative) const { return fs::path(folder_.path()) / relative; }
  fs::path tool() const { return path(ZRKEEL_INSTALL_BINDIR) / "zrkeel"; }
  fs::path libraries() const { return path(ZRKEEL_INSTALL_LIBDIR); }
  fs::path ownerProgram() const { return path(ZRKEEL_INSTALL_LIBEXECDIR) / "zrkeel" / "zrkeel-clipboard-owner"; }

 private:
  zrkeel::testing::TemporaryDirectory folder_;
  std::string error_;
};

class InstalledClipboardOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zrkeel::testing::becomeSubreaper();
    if (!prefix_.error().empty()) FAIL() << "the install failed: " << prefix_.error();
  }
  void TearDown() override { zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2)); }

  // The installed tool, with the libraries in the folder given (as an application
  // that finds them through the loader's path).
  ToolResult installedTool(const std::vector<std::string>& arguments, const fs::path& libraries) {
    std::vector<std::string> argv{prefix_.tool().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runPeer(argv, {"LD_LIBRARY_PATH=" + libraries.string()}, {}, std::chrono::seconds(30));
  }

  // The program of the one owner process this test adopted.
  fs::path servingProgram() {
    std::vector<pid_t> owners = zrkeel::testing::adoptedChildren();
    if (owners.size() != 1) return {};
    return fs::read_symlink("/proc/" + std::to_string(owners[0]) + "/exe");
  }

  InstalledPrefix prefix_;
};

TEST_F(InstalledClipboardOwnerTest, TheInstalledToolCopiesThroughTheInstalledOwnerOnX11AndWayland) {
  zrkeel::testing::XvfbServer xvfb;
  if (!xvfb.running()) return zrkeel::testing::skipForMissing("Xvfb", xvfb.error());
  {
    ScopedSession x11({"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "ZRKEEL_DESKTOP_BACKEND", "DISPLAY=" + xvfb.display()});
    ToolResult copied = installedTool({"copy", "installed on X11"}, prefix_.libraries());
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(zrkeel::testing::xclipOutput(), "installed on X11");
    EXPECT_EQ(servingProgram(), prefix_.ownerProgram());
  }
  zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));

  zrkeel::testing::Compositor sway(zrkeel::testing::CompositorOptions{});
  if (!sway.running()) return zrkeel::testing::skipForMissing("sway", sway.error());
  std::vector<std::string> settings = sway.environment();
  settings.push_back("DISPLAY");
  ScopedSession wayland(settings);
  ToolResult copied = installedTool({"copy", "installed on Wayland"}, prefix_.libraries());
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(runPeer({"wl-paste", "--no-newline"}, {}, {}, std::chrono::seconds(10)).out, "installed on Wayland");
  EXPECT_EQ(servingProgram(), prefix_.ownerProgram());
}

TEST_F(InstalledClipboardOwnerTest, ALibraryCopiedWithoutTheOwnerProgramRefusesToCopyAndSaysWhy) {
  zrkeel::testing::XvfbServer xvfb;
  if (!xvfb.running()) return zrkeel::testing::skipForMissing("Xvfb", xvfb.error());
  ScopedSession x11({"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "ZRKEEL_DESKTOP_BACKEND", "DISPLAY=" + xvfb.display()});
  zrkeel::testing::TemporaryDirectory elsewhere;
  // The same layout as the install's, without the libexec folder.
  const fs::path libraries = fs::path(elsewhere.path()) / ZRKEEL_INSTALL_LIBDIR;
  fs::create_directories(libraries);
  for (const auto& entry : fs::directory_iterator(prefix_.libraries())) {
    if (entry.path().filename().string().rfind("libzrkeel.so", 0) == 0)
      fs::copy(entry.path(), libraries / entry.path().filename(), fs::copy_options::copy_symlinks);
  }
  const auto start = std::chrono::steady_clock::now();
  ToolResult copied = installedTool({"copy", "goes nowhere"}, libraries);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(copied.status, 1);
  const std::string missing = (fs::path(elsewhere.path()) / ZRKEEL_INSTALL_LIBEXECDIR / "zrkeel" /
                               "zrkeel-clipboard-owner").lexically_normal().string();
  EXPECT_EQ(copied.err, "zrkeel copy: cannot start the clipboard's owner program " + missing +
                            ": No such file or directory; nothing was copied\n");
  EXPECT_NE(zrkeel::testing::xclipOutput(), "goes nowhere");
  EXPECT_TRUE(zrkeel::testing::adoptedChildren().empty());
}

}  // namespace
