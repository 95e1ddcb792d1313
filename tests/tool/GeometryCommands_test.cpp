// The flip, resize, stack and screens subcommands, run as a shell user runs them.
#include <gtest/gtest.h>

#include <string>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/ToolRunner.h"

namespace {

using zrkeel::testing::pixelIs;
using zrkeel::testing::solidImage;
using zrkeel::testing::TemporaryDirectory;

// Draws a small two-colour picture for a test, runs the tool and judges the PNG, the messages and
// the exit status that come back. SetUp writes the picture to input(), a test builds a command
// line from input() and output() and hands it to run(), and result() then loads what the tool
// left. Runs within a test share one output path, so a picture must be checked before the next run
// writes over it. Refused command lines must give a non-zero status and a message of one line.
class GeometryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (zrkeel::testing::toolPath().empty()) return zrkeel::testing::skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
    // A 4 x 2 picture: red left half, blue right half.
    auto image = solidImage({4, 2}, {255, 0, 0, 255});
    // Drawing reaches the picture between lockFocus and unlockFocus, and the fill uses the colour
    // last set. The rectangle starts at x 2 and is 2 wide, so columns 2 and 3 turn blue and 0 and
    // 1 stay red.
    image->lockFocus();
    NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
    NSRectFillUsingOperation({{2, 0}, {2, 2}}, NSCompositingOperationCopy);
    image->unlockFocus();
    ASSERT_TRUE(image->writeToPNGFile(input()));
  }

  std::string input() const { return folder_.file("in.png"); }
  std::string output() const { return folder_.file("out.png"); }

  // The arguments are one string, so the tests put single quotes around the paths to keep each a
  // single word.
  zrkeel::testing::ToolResult run(const std::string& arguments) const {
    return zrkeel::testing::runToolCommandLine(arguments);
  }

  std::shared_ptr<NSImage> result() const { return NSImage::initWithContentsOfFile(output()); }

  // GoogleTest builds a new fixture object for each test, so no test sees the pictures of another.
  TemporaryDirectory folder_;
};

TEST_F(GeometryCommands, FlipOptionsSayWhatHappensToThePicture) {
  // 2 x 2: red lower left, blue lower right, green upper left, white upper right.
  auto quarters = solidImage({2, 2}, {255, 0, 0, 255});
  quarters->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  NSRectFillUsingOperation({{1, 0}, {1, 1}}, NSCompositingOperationCopy);
  NSColor::colorWithSRGBRed(0, 1, 0, 1)->set();
  NSRectFillUsingOperation({{0, 1}, {1, 1}}, NSCompositingOperationCopy);
  NSColor::colorWithSRGBRed(1, 1, 1, 1)->set();
  NSRectFillUsingOperation({{1, 1}, {1, 1}}, NSCompositingOperationCopy);
  quarters->unlockFocus();
  // Replaces the red and blue picture of SetUp, since telling both directions of flip apart takes
  // four different quarters.
  ASSERT_TRUE(quarters->writeToPNGFile(input()));
  struct Case {
    std::string options;
    zrkeel::testing::RGBA lowerLeft;
  };
  const Case cases[] = {
      {"--left-right", zrkeel::testing::kBlue},
      {"--vertically", zrkeel::testing::kBlue},  // the library's name: about the vertical axis
      {"--top-bottom", zrkeel::testing::kGreen},
      {"--horizontally", zrkeel::testing::kGreen},
      {"--left-right --top-bottom", zrkeel::testing::kWhite},
      {"--vertically --horizontally", zrkeel::testing::kWhite},
  };
  // One pixel is enough: after a left-right flip the lower left holds the former lower right,
  // after a top-bottom flip the former upper left, and after both the former upper right.
  for (const Case& c : cases) {
    zrkeel::testing::ToolResult r = run("flip '" + input() + "' -o '" + output() + "' " + c.options);
    ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
    auto image = result();
    ASSERT_NE(image, nullptr) << c.options;
    EXPECT_TRUE(pixelIs(*image, {0.5, 0.5}, c.lowerLeft, 0)) << c.options;
  }
  auto help = run("flip --help");
  // The expected text contains the help's own line break and indent, so rewrapping that paragraph
  // fails here.
  EXPECT_NE(help.out.find("--vertically (mirrored\n  about the vertical axis) is --left-right"), std::string::npos)
      << help.out;
}

TEST_F(GeometryCommands, ResizeFormsGiveTheirPixelCounts) {
  struct Case {
    std::string arguments;
    CGSize pixels;
  };
  // The input is 4 x 2. Size times scale gives the pixels, with a fraction dropped: 33 x 1.5 =
  // 49.5 becomes 49. The longest side of 8 doubles the picture to 8 x 4, while a square of 10
  // yields 2 x 2, the short side, and does not enlarge.
  const Case cases[] = {
      {"--size 8x4", {8, 4}},
      {"--size 100x50 --scale 2", {200, 100}},
      {"--size 33x33 --scale 1.5", {49, 49}},
      {"--size 2x2 --scale 1 --rect 2,0,2,2", {2, 2}},
      {"--max-side 8", {8, 4}},
      {"--square 10", {2, 2}},
      {"--factor 0.5", {2, 1}},
  };
  for (const Case& c : cases) {
    zrkeel::testing::ToolResult r = run("resize '" + input() + "' -o '" + output() + "' " + c.arguments);
    ASSERT_EQ(r.status, 0) << c.arguments << ": " << r.err;
    auto image = result();
    ASSERT_NE(image, nullptr) << c.arguments;
    EXPECT_EQ(image->size(), c.pixels) << c.arguments;  // a PNG's size is its pixel count
  }
  // Run again because the last case of the loop, the factor, has since written over the output.
  // The rectangle starts at x 2, so the result must hold the blue half.
  run("resize '" + input() + "' -o '" + output() + "' --size 2x2 --scale 1 --rect 2,0,2,2");
  EXPECT_TRUE(pixelIs(*result(), {1, 1}, {0, 0, 255, 255}, 0));
}

TEST_F(GeometryCommands, StackAndScreensWriteTheirPictures) {
  zrkeel::testing::ToolResult stack = run("stack '" + input() + "' -o '" + output() + "' --count 3 --offset 1");
  ASSERT_EQ(stack.status, 0) << stack.err;
  // The size grows by one offset for each of the 3 counted: 4 + 3 x 1 = 7 wide and 2 + 3 x 1 = 5
  // high.
  EXPECT_EQ(result()->size(), (CGSize{7, 5}));
  EXPECT_TRUE(pixelIs(*result(), {0.5, 0.5}, {0, 0, 0, 0}, 0));

  zrkeel::testing::ToolResult screens = run("screens 0,0,1920,1080 -1280,0,1280,1024 --mark 2 -o '" + output() + "'");
  ASSERT_EQ(screens.status, 0) << screens.err;
  // The two screens span x from -1280 to 1920, 3200 in all, and are 1080 high at most; a tenth of
  // that is 320 x 108. The leftmost edge becomes x 0, so screen 1 moves to 1280 / 10 = 128 and
  // screen 2 to 0, with a height of 1024 / 10 = 102.4.
  EXPECT_EQ(result()->size(), (CGSize{320, 108}));
  EXPECT_NE(screens.out.find("screen 1: 128,0,192,108"), std::string::npos) << screens.out;
  EXPECT_NE(screens.out.find("screen 2: 0,0,128,102.4"), std::string::npos) << screens.out;
}

TEST_F(GeometryCommands, RefusalsNameTheirReason) {
  const std::string in = "'" + input() + "' -o '" + output() + "' ";
  struct Case {
    std::string arguments;
    std::string named;
  };
  // The limits are passed in different ways: 40000 copies are too many even though offset 0 adds
  // no size, 20000 copies at offset 2 add 40000 pixels, and 20000 at scale 2 is 40000 wide.
  const Case cases[] = {
      {"flip " + in, "--left-right, --top-bottom"},
      {"flip " + in + "--horizontal", "--horizontally"},
      {"stack " + in + "--count 40000 --offset 0", "at most 32767 copies"},
      {"stack " + in + "--count 20000 --offset 2", "32767 pixels a side"},
      {"resize " + in + "--size 20000x1 --scale 2", "32767 pixels a side"},
      {"screens 0,0,400000,1000 -o '" + output() + "'", "32767 pixels a side"},
  };
  for (const Case& c : cases) {
    zrkeel::testing::ToolResult r = run(c.arguments);
    EXPECT_NE(r.status, 0) << c.arguments;
    // The first line break must be the last character, which makes the message exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.arguments << ": " << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.arguments << ": " << r.err;
  }
}

TEST_F(GeometryCommands, BadArgumentsPrintOneLineAndFail) {
  const std::string in = "'" + input() + "' -o '" + output() + "' ";
  // Besides missing, unknown and conflicting options, these hold values that parse but cannot be
  // used: a width of 0.5 at scale 1 is less than one pixel, mark 3 names a screen that was not
  // given, and the last case joins huge coordinates with negative sizes.
  const std::string cases[] = {
      "flip " + in,
      "flip '" + folder_.file("missing.png") + "' -o '" + output() + "' --vertically",
      "resize " + in,
      "resize " + in + "--size 4x4 --max-side 3",
      "resize " + in + "--size 0.5x10 --scale 1",
      "resize " + in + "--factor 1e9",
      "resize " + in + "--size 4x4 --scale 1 --rect 1,2,3",
      "stack " + in + "--count 0 --offset 1",
      "stack " + in + "--count 3",
      "stack " + in + "--count 2 --offsets 1",
      "stack " + in + "--count 40000 --offset 0",
      "screens 0,0,1920,1080 --mark 3 -o '" + output() + "'",
      "screens 0,0,0,0 -o '" + output() + "'",
      "screens 0,0,1920,1080 --fill red -o '" + output() + "'",
      "screens -o '" + output() + "'",
      "screens 0,-4.984636006541037e+80,10,10 -5.7133679334079363e+303,-101.75,-101.75,-101.75 -o '" + output() +
          "'",
  };
  for (const std::string& arguments : cases) {
    zrkeel::testing::ToolResult r = run(arguments);
    EXPECT_NE(r.status, 0) << arguments;
    // Needed before the next check: on an empty message find gives npos, and size() - 1 wraps
    // round to the same value, so the comparison would pass.
    ASSERT_FALSE(r.err.empty()) << arguments;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << arguments << ": " << r.err;
  }
}

}  // namespace
