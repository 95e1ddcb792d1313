// The compose subcommand: each basic composition on PNG files, run as a shell user runs it.
#include <gtest/gtest.h>

#include <string>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/ToolRunner.h"

namespace {

using zrkeel::testing::kBlue;
using zrkeel::testing::kClear;
using zrkeel::testing::kRed;
using zrkeel::testing::pixelIs;
using zrkeel::testing::RGBA;
using zrkeel::testing::solidImage;
using zrkeel::testing::TemporaryDirectory;

// Gives each test a new folder with three input pictures. A test passes their quoted paths to
// compose(), which has the tool write out.png, and result() loads that file back for probing.
class ComposeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (zrkeel::testing::toolPath().empty()) return zrkeel::testing::skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
    // A red 4 x 4 picture; a blue 8 x 6 one; a 4 x 4 mask, opaque in its left half.
    ASSERT_TRUE(solidImage({4, 4}, kRed)->writeToPNGFile(file("red.png")));
    ASSERT_TRUE(solidImage({8, 6}, kBlue)->writeToPNGFile(file("blue.png")));
    // Only x from 0 to 2 is painted, so the right half stays transparent. Colour and fill go to
    // the image that holds the focus, so both stand between lockFocus and unlockFocus. The black
    // matters too: where the mask serves as frame or overlay, the probes expect to see it.
    auto mask = std::make_shared<NSImage>(CGSize{4, 4});
    mask->lockFocus();
    NSColor::blackColor()->set();
    NSRectFill({{0, 0}, {2, 4}});
    mask->unlockFocus();
    ASSERT_TRUE(mask->writeToPNGFile(file("mask.png")));
  }

  std::string file(const std::string& name) const { return folder_.file(name); }

  // Runs compose with the arguments (file names relative to the folder, quoted).
  zrkeel::testing::ToolResult compose(const std::string& arguments) const {
    // Adds the output option and quotes its path for the shell. Paths within the arguments have to
    // come quoted from the caller.
    return zrkeel::testing::runToolCommandLine("compose " + arguments + " -o '" + file("out.png") + "'");
  }
  std::shared_ptr<NSImage> result() const { return NSImage::initWithContentsOfFile(file("out.png")); }

  TemporaryDirectory folder_;
};

TEST_F(ComposeCommand, EachCompositionWritesItsPicture) {
  struct Probe {
    CGPoint at;
    RGBA color;
  };
  struct Case {
    std::string arguments;
    CGSize size;
    std::vector<Probe> probes;
  };
  const std::string red = "'" + file("red.png") + "'";
  const std::string blue = "'" + file("blue.png") + "'";
  const std::string mask = "'" + file("mask.png") + "'";
  // Probes sit on both sides of an edge. With width 2 the point at x 1.5 is still border; without
  // --width it is already blue, so the default is narrower. At 4,2 the red picture would cover
  // (5,3), yet blue is expected, as the frame lies on top. At 4,0 it starts where the 4 wide frame
  // ends, so (3.5,0.5) stays clear. The circle in 4,2,8,8 has its centre at (8,6) and radius 4: it
  // holds (7,5), runs past the picture and leaves the size at 8 x 6.
  const Case cases[] = {
      {"swatch --color 0000FF80 --size 3x2", {3, 2}, {{{2.5, 1.5}, {0, 0, 255, 128}}}},
      {"border " + blue + " --color FF0000 --width 2", {8, 6}, {{{0.5, 0.5}, kRed}, {{1.5, 3}, kRed}, {{3, 3}, kBlue}}},
      {"border " + blue + " --color=#FF0000", {8, 6}, {{{0.5, 0.5}, kRed}, {{1.5, 3}, kBlue}}},
      {"border-image " + red + " --frame " + blue + " --at 4,2", {8, 6}, {{{0.5, 0.5}, kBlue}, {{5, 3}, kBlue}}},
      {"border-image " + red + " --frame " + mask + " --at 4,0", {4, 4}, {{{0.5, 0.5}, {0, 0, 0, 255}}, {{3.5, 0.5}, kClear}}},
      {"border-image " + blue + " --frame " + mask + " --mask " + mask, {4, 4}, {{{0.5, 0.5}, {0, 0, 0, 255}}}},
      {"mask " + blue + " --mask " + mask, {4, 4}, {{{0.5, 2}, kBlue}, {{3.5, 2}, kClear}}},
      {"background " + red + " --background " + blue, {8, 6}, {{{1, 1}, kRed}, {{6, 5}, kBlue}}},
      {"circle " + blue + " --color FF0000 --rect 4,2,8,8", {8, 6}, {{{0.5, 0.5}, kBlue}, {{7, 5}, kRed}}},
      {"circle " + blue + " --color 00FF00", {8, 6}, {{{4, 3}, {0, 255, 0, 255}}, {{0.2, 0.2}, kBlue}}},
      {"overlay " + red + " --overlay " + mask, {4, 4}, {{{0.5, 2}, {0, 0, 0, 255}}, {{3.5, 2}, kRed}}},
  };
  for (const Case& c : cases) {
    auto r = compose(c.arguments);
    // Every case writes the same out.png, so a failed run must end the test; otherwise the picture
    // of the case before would be probed.
    ASSERT_EQ(r.status, 0) << c.arguments << ": " << r.err;
    auto image = result();
    ASSERT_NE(image, nullptr) << c.arguments;
    EXPECT_EQ(image->size(), c.size) << c.arguments;
    for (const Probe& p : c.probes) EXPECT_TRUE(pixelIs(*image, p.at, p.color, 2)) << c.arguments << " at " << p.at.x << "," << p.at.y;
  }
}

TEST_F(ComposeCommand, LockableAnswersForAPictureOrASize) {
  struct Case {
    std::string arguments;
    std::string answer;
  };
  // A side below 1 makes the answer no, whatever the other side is. The pixel limits are separate:
  // 32767x8192 is 268427264 pixels, just within both; 40000x1 breaks only the side limit;
  // 20000x20000 keeps to the side limit but comes to 400000000 pixels.
  const Case cases[] = {
      {"lockable '" + file("red.png") + "'", "lockable: yes\n"},
      {"lockable --size 1x1", "lockable: yes\n"},
      {"lockable --size 0x0", "lockable: no\n"},
      {"lockable --size 0.5x100", "lockable: no\n"},
      {"lockable --size=100x0.99", "lockable: no\n"},
      {"lockable --size 32767x8192", "lockable: yes\n"},
      // Lockable, as the size alone says, yet such an image has no pixels.
      {"lockable --size 40000x1",
       "lockable: yes\npixels: none (such an image has no pixels: 40000 x 1 is more than the 32767 pixels a side an "
       "image may have)\n"},
      {"lockable --size 20000x20000",
       "lockable: yes\npixels: none (such an image has no pixels: 20000 x 20000 is more than the 268435456 pixels an "
       "image may have)\n"},
  };
  for (const Case& c : cases) {
    // Calls the tool directly because lockable only prints an answer, while compose() would add an
    // output file.
    auto r = zrkeel::testing::runToolCommandLine("compose " + c.arguments);
    ASSERT_EQ(r.status, 0) << c.arguments << ": " << r.err;
    // After the size line, the answer and nothing else.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), c.answer) << c.arguments;
  }
}

TEST_F(ComposeCommand, BadArgumentsPrintOneLineAndFail) {
  // Ends in a space, so the next argument can be joined on directly.
  const std::string red = "'" + file("red.png") + "' ";
  // Covers no composition, an unknown one, missing or malformed values, a picture too many or too
  // few, an option that belongs to another composition, and a file that does not exist. The last
  // case shows that a swatch of 40000x1 is refused, although lockable says yes to that size.
  const std::string cases[] = {
      "",
      "blur " + red,
      "border " + red,
      "border " + red + "--color red",
      "border " + red + "--color FF0000 --width wide",
      "border --color FF0000",
      "border " + red + red + "--color FF0000",
      "border " + red + "--color FF0000 --mask " + red,
      "border-image " + red,
      "border-image " + red + "--frame '" + file("missing.png") + "'",
      "border-image " + red + "--frame " + red + "--at 1",
      "mask " + red,
      "circle " + red + "--color FF0000 --rect 1,2,3",
      "swatch " + red + "--color FF0000 --size 2x2",
      "swatch --color FF0000 --size 40000x1",
  };
  for (const std::string& arguments : cases) {
    auto r = compose(arguments);
    EXPECT_NE(r.status, 0) << arguments;
    // Empty text would pass the one-line check that follows, so it has to stop here.
    ASSERT_FALSE(r.err.empty()) << arguments;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << arguments << ": " << r.err;
    EXPECT_EQ(r.out, "") << arguments;
  }
  auto lockable = zrkeel::testing::runToolCommandLine("compose lockable");
  EXPECT_NE(lockable.status, 0);
  // Gives its own -o, since compose() always names a .png file. The error has to mention the
  // extension that is accepted.
  auto extension = zrkeel::testing::runToolCommandLine("compose border " + red + "--color FF0000 -o '" + file("out.gif") + "'");
  EXPECT_NE(extension.status, 0);
  EXPECT_NE(extension.err.find(".png"), std::string::npos) << extension.err;
}

}  // namespace
