// The command line: help, errors, and the colour and gallery commands.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/appkit/NSImage.h"
#include "support/ImageTesting.h"
#include "support/ToolRunner.h"

namespace {

using zrkeel::testing::TemporaryDirectory;
using zrkeel::testing::pixelIs;
using zrkeel::testing::runTool;

bool isOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

TEST(ToolTest, HelpListsTheCommands) {
  auto r = runTool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("color"), std::string::npos);
  EXPECT_NE(r.out.find("gallery"), std::string::npos);
  auto usage = runTool({"color", "--help"});
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.out.find("--hex"), std::string::npos);
}

TEST(ToolTest, BadArgumentsGiveOneLineAndAFailingStatus) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"no-such-command"},
      {"color"},
      {"color", "--hex"},
      {"color", "--hex", "zz"},
      {"color", "--hex", "1", "--bytes", "1,2,3"},
      {"color", "--bytes", "1,2"},
      {"color", "--bytes", "1,-2,3"},
      {"color", "--hex", "1", "--space", "cmyk"},
      {"color", "--text", "FF", "--space", "adobe"},
      {"color", "--hex", "1", "--frobnicate"},
      {"color", "--hex", "1", "-o", "/tmp/x.png", "--size", "0x5"},
      {"color", "--hex", "1", "-o", "/no/such/folder/x.png"},
      {"color", "--hex", "1", "-o", "/tmp/never-written.png", "--size", "100000x100000"},
      {"gallery", "extra"},
  };
  for (const auto& args : cases) {
    auto r = runTool(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_NE(r.status, 0) << joined;
    if (!args.empty()) {
      EXPECT_TRUE(isOneLine(r.err)) << joined << ": " << r.err;
      EXPECT_EQ(r.out, "") << joined;
    }
  }
}

TEST(ToolTest, ColorPrintsComponentsAndWritesASwatch) {
  TemporaryDirectory dir;
  auto r = runTool({"color", "--hex", "0xFF8000", "-o", dir.file("s.png"), "--size", "3x2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("red: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("green: 0.501961\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("space: Generic RGB"), std::string::npos) << r.out;
  auto swatch = NSImage::initWithContentsOfFile(dir.file("s.png"));
  ASSERT_NE(swatch, nullptr);
  EXPECT_TRUE(CGSizeEqualToSize(swatch->size(), {3, 2}));
  EXPECT_TRUE(pixelIs(*swatch, {2, 1}, {255, 128, 0, 255}));

  auto adobe = runTool({"color", "--bytes", "51,102,204", "--space", "adobe", "--lighter"});
  ASSERT_EQ(adobe.status, 0) << adobe.err;
  EXPECT_NE(adobe.out.find("brightness: 0.9\n"), std::string::npos) << adobe.out;

  auto text = runTool({"color", "--text", "  0x12zz", "--order", "rgb"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("red: 0.0705882\n"), std::string::npos) << text.out;
}

TEST(ToolTest, GalleryWritesOnePNGAndPrintsItsPath) {
  TemporaryDirectory dir;
  auto r = runTool({"gallery", "-o", dir.file("g.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir.file("g.png") + "\n");
  auto gallery = NSImage::initWithContentsOfFile(dir.file("g.png"));
  ASSERT_NE(gallery, nullptr);
  EXPECT_GT(gallery->size().width, 100);
  EXPECT_GT(gallery->size().height, 100);
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ToolTest, AFailedWriteLeavesTheOutputFileAsItWas) {
  TemporaryDirectory dir;
  const std::string target = dir.file("g.png");
  {
    std::ofstream old(target, std::ios::binary);
    old << "the picture from before";
  }
  // A file-size limit makes the disk full for the tool: writes past it fail (and the
  // signal that would end the tool is ignored, as it is inherited).
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  limit.rlim_cur = 16 * 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  auto r = runTool({"gallery", "-o", target});
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(isOneLine(r.err)) << r.err;
  EXPECT_EQ(contentsOf(target), "the picture from before");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "g.png");
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
