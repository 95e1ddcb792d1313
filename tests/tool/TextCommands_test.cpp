// The text subcommands of the zrkeel tool, run as a shell user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/ToolRunner.h"

namespace {

// Runs the text subcommands and checks their printed lines, the size and colour of their PNGs, and
// the form of their errors. The helper zrkeel() starts the tool and packs its exit status and both
// output streams into a Run, which the tests compare as one text. Tests that write pictures keep
// them in a temporary folder, and the font test also keeps its desktop settings there.
struct Run {
  int status;
  std::string output;  // standard output and standard error
};

// Runs the tool with the arguments; environment holds NAME=VALUE settings for it alone.
Run zrkeel(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
  // Standard output comes first and standard error after it, whatever the order in which the tool
  // wrote them.
  auto result = zrkeel::testing::runTool(args, environment);
  return {result.status, result.out + result.err};
}

TEST(TextCommandsTest, InitialsPrintsInitialsAndFirstLetter) {
  auto run = zrkeel({"initials", "\u00DFandra xu"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "initials: SSX\nfirst letter: \u00DF\n");
  EXPECT_EQ(zrkeel({"initials", ""}).output, "initials: #\nfirst letter: \n");
}

TEST(TextCommandsTest, AvatarAndFontNameWritePNGsOfTheSize) {
  zrkeel::testing::TemporaryDirectory dir;
  // The output path must stay the last argument, since the loop finds the picture through
  // args.back(). The colours are written in three ways: bare hex digits, with # and with 0x.
  struct Case {
    std::vector<std::string> args;
    CGSize size;
  } cases[] = {
      {{"avatar", "--text", "Anna Smith", "--size", "64x64", "-o", dir.file("a.png")}, {64, 64}},
      {{"avatar", "--text", "\u674E \u5C0F\u9F99", "--gradient", "3366CC,#CC6633", "--size", "100x40", "-o",
        dir.file("b.png")},
       {100, 40}},
      {{"avatar", "--initials", "ab", "--color", "0xFF0000", "--size", "30x20", "-o", dir.file("c.png")}, {30, 20}},
      {{"font-name", "DejaVu Serif", "--size", "160x24", "-o", dir.file("d.png")}, {160, 24}},
  };
  for (const auto& c : cases) {
    auto run = zrkeel(c.args);
    ASSERT_EQ(run.status, 0) << run.output;
    auto image = NSImage::initWithContentsOfFile(c.args.back());
    ASSERT_TRUE(image) << c.args.back();
    EXPECT_EQ(image->size(), c.size);
  }
  auto red = NSImage::initWithContentsOfFile(dir.file("c.png"));
  // The point lies in the lower left corner pixel, so this checks that the background colour
  // reaches the corner.
  EXPECT_TRUE(zrkeel::testing::pixelIs(*red, {0.5, 0.5}, {255, 0, 0, 255}));
}

// The desktop's interface font setting, read from a settings file of a temporary home.
TEST(TextCommandsTest, SystemFontFollowsTheDesktopSettingWhenItIsInstalled) {
  // The font-name key is defined by this schema; without it GSettings has no such setting to read.
  if (!std::filesystem::exists("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml")) {
    return zrkeel::testing::skipForMissing("gsettings-desktop-schemas", "no desktop interface settings schema");
  }
  zrkeel::testing::TemporaryDirectory home;
  // The keyfile backend of GSettings reads glib-2.0/settings/keyfile below XDG_CONFIG_HOME, so the
  // folders must match the environment set further down.
  std::filesystem::create_directories(home.file("config/glib-2.0/settings"));
  // Opening the stream truncates the file, so each call replaces the former font. The inner quotes
  // belong to the value, which is a string in GVariant text form.
  auto setting = [&](const std::string& font) {
    std::ofstream(home.file("config/glib-2.0/settings/keyfile"))
        << "[org/gnome/desktop/interface]\nfont-name='" << font << "'\n";
  };
  // The bus address has to remain the last entry, because the copy made below changes it through
  // back(). It names a socket that is never created, so the tool cannot reach the session bus of
  // whoever runs the test.
  const std::vector<std::string> environment = {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + home.file("config"),
                                                "HOME=" + home.path(),
                                                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.file("no-bus")};
  // The requested font is one that is not installed, which makes the tool draw in the system font
  // and print that font's name.
  const std::vector<std::string> args = {"font-name", "No Such Font", "--size", "80x20", "-o", home.file("f.png")};
  // The setting holds a family, a style and a size, but the tool's line names the family alone.
  setting("DejaVu Serif Bold 11");
  EXPECT_EQ(zrkeel(args, environment).output,
            "font: not installed, drawn in the system font DejaVu Serif\nimage: " + home.file("f.png") + "\n");
  // A setting that names a font that is not installed falls back to sans-serif, as
  // when there is no desktop session to ask.
  setting("Not Installed Sans 11");
  auto withoutDesktop = environment;
  withoutDesktop.back() = "DBUS_SESSION_BUS_ADDRESS=";
  std::string sansSerif = zrkeel(args, withoutDesktop).output;
  // Makes sure the reference run really reported a fallback font; otherwise two equal error
  // messages would satisfy the comparison below.
  EXPECT_NE(sansSerif.find("drawn in the system font"), std::string::npos) << sansSerif;
  EXPECT_EQ(zrkeel(args, environment).output, sansSerif);
}

TEST(TextCommandsTest, BadArgumentsGiveOneLineAndFail) {
  zrkeel::testing::TemporaryDirectory dir;
  // Several cases are near misses: initials without a colour, a colour by name, a gradient with
  // one colour, a size without a height and a width of zero.
  const std::vector<std::string> bad[] = {
      {"initials"},
      {"initials", "a", "b"},
      {"avatar", "--size", "64x64", "-o", dir.file("x.png")},
      {"avatar", "--text", "A", "--initials", "B", "--size", "64x64", "-o", dir.file("x.png")},
      {"avatar", "--initials", "AB", "--size", "64x64", "-o", dir.file("x.png")},
      {"avatar", "--initials", "AB", "--color", "red", "--size", "64x64", "-o", dir.file("x.png")},
      {"avatar", "--text", "A", "--gradient", "FF0000", "--size", "64x64", "-o", dir.file("x.png")},
      {"avatar", "--text", "A", "--size", "64", "-o", dir.file("x.png")},
      {"avatar", "--text", "A", "--size", "64x64"},
      {"font-name", "--size", "64x64", "-o", dir.file("x.png")},
      {"font-name", "DejaVu Serif", "--size", "0x10", "-o", dir.file("x.png")},
      {"font-name", "DejaVu Serif", "--size", "10x10", "-o", dir.file("no/such/folder.png")},
  };
  for (const auto& args : bad) {
    auto run = zrkeel(args);
    EXPECT_NE(run.status, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    // The text covers both streams, so a refused run may print one line in total.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    // Searching backwards from position 0 tests the start alone. As standard output comes first in
    // the text, other words printed there would break this prefix.
    EXPECT_EQ(run.output.rfind("zrkeel ", 0), 0u) << run.output;
  }
}

}  // namespace
