// zrkeel icon under a temporary desktop (the tool is a fresh process of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/TemporaryDesktop.h"

namespace {

using namespace zrkeel::testing;

class IconCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (toolPath().empty()) GTEST_SKIP() << "ZRKEEL_TOOL is not set";
    std::ofstream(desktop_.root() + "/work/paper.pdf") << "%PDF-1.4\n";
  }
  ToolResult run(std::vector<std::string> arguments) const { return runTool(arguments, desktop_.environment()); }
  std::string work(const std::string& name) const { return desktop_.root() + "/work/" + name; }
  TemporaryDesktop desktop_;
};

TEST_F(IconCommand, WritesTheIconsOfTheDecisionOrder) {
  const std::string out = work("icon.png");
  ToolResult generic = run({"icon", work("gone"), "-o", out});
  ASSERT_EQ(generic.status, 0) << generic.err;
  EXPECT_EQ(generic.out, "icon: " + out + "\n");
  auto image = NSImage::initWithContentsOfFile(out);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{128, 128}));
  EXPECT_TRUE(pixelIs(*image, {64, 64}, kRed, 0));  // the test theme's generic document

  ASSERT_EQ(run({"icon", work("paper.pdf"), "-o", out}).status, 0);
  auto own = NSImage::initWithContentsOfFile(out);
  ASSERT_EQ(run({"icon", work("gone.pdf"), "--remote", "-o", out}).status, 0);
  auto byExtension = NSImage::initWithContentsOfFile(out);
  EXPECT_EQ(meanDifference(*own, *byExtension, {{0, 0}, {128, 128}}), 0);
  EXPECT_GT(meanDifference(*own, *image, {{0, 0}, {128, 128}}), 5);

  ASSERT_EQ(run({"icon", work("paper.pdf"), "--folder", "--remote", "-o", out}).status, 0);
  EXPECT_EQ(meanDifference(*NSImage::initWithContentsOfFile(out), *byExtension, {{0, 0}, {128, 128}}), 0);
  ASSERT_EQ(run({"icon", work("Archive.zip"), "--folder", "--remote", "-o", out}).status, 0);
  EXPECT_GT(meanDifference(*NSImage::initWithContentsOfFile(out), *image, {{0, 0}, {128, 128}}), 5);
}

TEST_F(IconCommand, BadgesGoOverTheLowerLeftQuarter) {
  const std::string out = work("icon.png");
  for (const char* badge : {"alias", "locked", "mounted", "shared", "caution", "script"}) {
    ToolResult r = run({"icon", work("gone"), "--badge", badge, "-o", out});
    ASSERT_EQ(r.status, 0) << badge << ": " << r.err;
    auto image = NSImage::initWithContentsOfFile(out);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(pixelIs(*image, {100, 100}, kRed, 0)) << badge;  // the document, upper right
    EXPECT_FALSE(pixelIs(*image, {28, 28}, kRed, 0)) << badge;   // the badge, lower left
  }
}

TEST_F(IconCommand, WithoutAnyThemeTheBuiltInIconsAreDrawn) {
  for (const char* theme : {"data/icons/ZRKeelTest", "share/icons/Adwaita", "share/icons/hicolor"}) {
    std::filesystem::remove_all(desktop_.root() + "/" + theme);
  }
  const std::string document = work("document.png"), folder = work("folder.png");
  ASSERT_EQ(run({"icon", work("paper.pdf"), "-o", document}).status, 0);
  ASSERT_EQ(run({"icon", desktop_.root() + "/work", "--folder", "-o", folder}).status, 0);
  auto page = NSImage::initWithContentsOfFile(document);
  auto box = NSImage::initWithContentsOfFile(folder);
  ASSERT_TRUE(page && box);
  EXPECT_TRUE(pixelIs(*page, {64, 60}, kWhite, 0));  // a page, not a transparent square
  EXPECT_FALSE(pixelIs(*box, {64, 64}, kClear, 0));
  EXPECT_GT(meanDifference(*page, *box, {{0, 0}, {128, 128}}), 5);
}

TEST_F(IconCommand, BadArgumentsPrintOneLineAndFail) {
  const std::string out = work("icon.png");
  const std::vector<std::vector<std::string>> cases = {
      {"icon"},
      {"icon", work("paper.pdf")},
      {"icon", work("paper.pdf"), work("gone"), "-o", out},
      {"icon", work("paper.pdf"), "--badge", "sparkly", "-o", out},
      {"icon", work("paper.pdf"), "--badge"},
      {"icon", work("paper.pdf"), "-o", work("no/such/folder/icon.png")},
  };
  for (const auto& args : cases) {
    ToolResult r = run(args);
    EXPECT_NE(r.status, 0) << args.size();
    ASSERT_FALSE(r.err.empty()) << args.size();
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
