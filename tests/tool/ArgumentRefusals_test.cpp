// What the tool answers to command lines it cannot take and to inputs it cannot read:
// the exact line on standard error, nothing on standard output, and the status (2 for
// a command line, 1 for an input).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/ToolRunner.h"

namespace {

using namespace zrkeel::testing;

// Gives each test its own directory, filled with the tool's sample pictures and with four broken
// inputs, each of which fails at a different stage of reading a PNG.
class ArgumentRefusals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (toolPath().empty()) {
      return skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
    }
    // photo.png, which later cases use as a readable picture, is not written below, so it has to
    // come from this run. A fatal failure in SetUp keeps googletest from running the test body.
    ASSERT_EQ(runTool({"samples", dir_.path()}).status, 0);
    std::ofstream(file("notes.txt")) << "not a picture\n";
    // The header strings below hold NUL bytes, so they are built with an explicit length: 4 bytes
    // of chunk length, 4 of name and 13 of data make 21. In wide.png the width bytes 0x9c 0x40 are
    // 40000.
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // An image header of 40000 x 1 pixels, and nothing after it.
    std::ofstream(file("wide.png"), std::ios::binary)
        << signature << std::string("\0\0\0\x0dIHDR\0\0\x9c\x40\0\0\0\x01\x08\x06\0\0\0", 21);
    std::ofstream(file("cut.png"), std::ios::binary) << signature << "\0\0";
    // A header of 4 x 4 pixels, then no image data.
    std::ofstream(file("hollow.png"), std::ios::binary)
        << signature << std::string("\0\0\0\x0dIHDR\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0", 21) << "garbage";
  }
  std::string file(const std::string& name) const { return dir_.file(name); }
  TemporaryDirectory dir_;
};

TEST_F(ArgumentRefusals, CommandLinesTheToolCannotTake) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Several rows pin one edge each. Nine digits are one too many, and 0x3366CC8000 has ten after
  // its prefix. -o and --output are the same option, so one of each counts as given twice.
  // 3366CC80 already carries its alpha in the last two digits, which makes --alpha a second one.
  // In -0.1 the leading dash does not turn the value into an option.
  const Case cases[] = {
      {{"--version", "extra"}, "zrkeel: --version takes no arguments"},
      {{"--help", "nosuch"}, "zrkeel: unknown command 'nosuch' (try zrkeel --help)"},
      {{"--help", "color", "flip"}, "zrkeel: --help takes at most one COMMAND"},
      {{"-x"}, "zrkeel: unknown option '-x' (try zrkeel --help)"},
      {{"color", "-o=swatch.png", "--hex", "1"}, "zrkeel color: bad option '-o=swatch.png': write -o FILE or --output=FILE"},
      {{"color", "-oswatch.png", "--hex", "1"}, "zrkeel color: bad option '-oswatch.png': write -o FILE or --output=FILE"},
      {{"color", "--=1", "--hex", "1"}, "zrkeel color: bad option '--=1': options are --name or --name=VALUE"},
      {{"color", "--hex", "1", "--hex", "2"}, "zrkeel color: option --hex given twice"},
      {{"color", "--lighter", "--hex", "1", "--lighter"}, "zrkeel color: option --lighter given twice"},
      {{"color", "--hex", "1", "-o", "a.png", "--output", "b.png"}, "zrkeel color: option --output given twice"},
      {{"initials", "-x"},
       "zrkeel initials: unknown option '-x' (options: none; put -- before an argument that starts with a dash)"},
      {{"color", "--hex", "123456789"},
       "zrkeel color: bad hex value '123456789': more than 8 digits; expected RRGGBB or RRGGBBAA"},
      {{"color", "--hex", "0x3366CC8000"},
       "zrkeel color: bad hex value '0x3366CC8000': more than 8 digits; expected RRGGBB or RRGGBBAA"},
      {{"color", "--hex", "3366CC80", "--alpha", "0.5"},
       "zrkeel color: give the alpha once: as the last two of 8 hex digits, or with --alpha"},
      {{"color", "--bytes", "1,256,3"}, "zrkeel color: bad byte '256': bytes are 0 to 255"},
      {{"color", "--bytes", "1,2,3", "--order", "rgb"}, "zrkeel color: --order goes with --hex and --text; --bytes are R,G,B"},
      {{"color", "--hex", "1", "--alpha", "1.5"}, "zrkeel color: bad alpha '1.5': alpha is 0 to 1"},
      {{"color", "--hex", "1", "--alpha", "-0.1"}, "zrkeel color: bad alpha '-0.1': alpha is 0 to 1"},
      {{"flip", "photo.png", "-o", "out.png", "--left-right", "--vertically"},
       "zrkeel flip: --vertically is --left-right: give one of them"},
      {{"icon", "x.pdf", "--remote", "--generic-if-missing", "-o", "x.png"},
       "zrkeel icon: --generic-if-missing goes with a local path; --remote never looks at the disk"},
  };
  for (const Case& c : cases) {
    ToolResult r = runTool(c.args);
    // Labels a failure with the first two arguments; the size check is for rows such as -x, which
    // have just one.
    const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.status, 2) << shown;
    // The whole of standard error is compared, so a second line or a missing line end fails too.
    EXPECT_EQ(r.err, c.error + "\n") << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
}

// Here the command lines get as far as their inputs: the tool reports the first one it cannot
// read, in command-line order, with status 1.
TEST_F(ArgumentRefusals, InputsAreNamedWithWhatIsWrongInTheOrderGiven) {
  const std::string out = file("out.png");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The order shows where a row has two faults. With missing.png before --mask notes.txt the
  // missing file is named, and with the same two swapped it is notes.txt. The stack and border
  // rows pair a damaged picture with --count 0 and --color zz, and the picture is what gets
  // reported. wide.png is refused for its size, since 40000 is above 32767.
  const Case cases[] = {
      // Before any other check: the direction and the output are missing too.
      {{"flip", file("missing.png")}, "zrkeel flip: " + file("missing.png") + ": No such file or directory"},
      {{"flip", file("notes.txt"), "-o", out, "--left-right"}, "zrkeel flip: " + file("notes.txt") + ": not a PNG file"},
      {{"flip", dir_.path(), "-o", out, "--left-right"}, "zrkeel flip: " + dir_.path() + ": Is a directory"},
      {{"resize", file("wide.png"), "-o", out, "--max-side", "10"},
       "zrkeel resize: " + file("wide.png") + ": its 40000 x 1 pixels are more than the 32767 pixels a side an image may have"},
      {{"stack", file("cut.png"), "-o", out, "--count", "0"},
       "zrkeel stack: " + file("cut.png") + ": a damaged PNG file (no image header)"},
      {{"compose", "border", file("hollow.png"), "--color", "zz", "-o", out},
       "zrkeel compose: " + file("hollow.png") + ": a damaged PNG file (it cannot be decoded)"},
      {{"compose", "mask", file("missing.png"), "--mask", file("notes.txt"), "-o", out},
       "zrkeel compose: " + file("missing.png") + ": No such file or directory"},
      {{"compose", "mask", "--mask", file("notes.txt"), file("missing.png"), "-o", out},
       "zrkeel compose: " + file("notes.txt") + ": not a PNG file"},
      {{"compose", "mask", file("photo.png"), "--mask", file("gone.png"), "-o", out},
       "zrkeel compose: " + file("gone.png") + ": No such file or directory"},
      {{"compose", "border-image", file("photo.png"), "--mask", file("notes.txt"), "--frame", file("gone.png"), "-o", out},
       "zrkeel compose: " + file("notes.txt") + ": not a PNG file"},
      {{"compose", "lockable", file("missing.png")}, "zrkeel compose: " + file("missing.png") + ": No such file or directory"},
      {{"icon", file("gone.txt"), "-o", out},
       "zrkeel icon: " + file("gone.txt") + ": No such file or directory (--generic-if-missing writes the icon of its name)"},
  };
  for (const Case& c : cases) {
    ToolResult r = runTool(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.err, c.error + "\n");
    EXPECT_EQ(r.out, "") << c.error;
    // All rows share one output path, so a file left behind by one would also fail the rows after
    // it.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.error;
  }
}

}  // namespace
