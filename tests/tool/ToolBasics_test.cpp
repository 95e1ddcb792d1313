// The command line: help, errors, and the colour and gallery commands.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
