// zrkeel windows: the window list from the shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/HostileDisplay.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/XTestClient.h"

namespace {

using zrkeel::testing::runTool;
using zrkeel::testing::TestWindow;
using zrkeel::testing::XTestDesktop;

// Exactly one newline is allowed, as the last character; empty text fails.
bool isOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

// No display, one that cannot be reached, and one that hangs up while listing: one
// line saying why, nothing on standard output, exit 1.
TEST(WindowsCommand, WithoutADisplayItSaysSoInOneLineAndFails) {
  // This stands in for an X server and has to live as long as the cases, which use its display
  // name.
  zrkeel::testing::HostileDisplay hangsUp(zrkeel::testing::HostileBehaviour::setupThenHangUp);
  ASSERT_TRUE(hangsUp.listening());
  // "said" is the start of the message, not all of it. The :4999 case stops at the bracket because
  // the reason inside it is not fixed here.
  const struct {
    std::string display;
    std::string said;
  } cases[] = {
      {"", "zrkeel windows: no display (none of WAYLAND_DISPLAY, WAYLAND_SOCKET and DISPLAY is set)\n"},
      {":4999", "zrkeel windows: cannot connect to the X display :4999 ("},
      {hangsUp.display(), "zrkeel windows: the connection to the X display " + hangsUp.display() + " was lost\n"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"windows"}, {"windows", "--json"}}) {
      // The bare names remove variables that the test may have inherited, which could otherwise
      // lead the tool to a real desktop.
      auto run = runTool(args, {"DISPLAY=" + c.display, "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "ZRKEEL_DESKTOP_BACKEND"});
      EXPECT_EQ(run.status, 1) << c.display;
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(isOneLine(run.err)) << run.err;
      EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
    }
  }
}

TEST(WindowsCommand, RefusesBadArguments) {
  // --below is refused without --pid even when its number is good. 99999999999 is all digits but
  // does not fit in 32 bits.
  for (const auto& args : std::vector<std::vector<std::string>>{{"windows", "--below", "5"},
                                                                {"windows", "--pid", "abc"},
                                                                {"windows", "--pid", "-3"},
                                                                {"windows", "--pid", "99999999999"},
                                                                {"windows", "--pid", "1", "--below", "x"},
                                                                {"windows", "extra"},
                                                                {"windows", "--size", "1"}}) {
    auto r = runTool(args, {"DISPLAY="});
    // Status 2 means bad arguments and 1 a failure while running. DISPLAY is empty here, so a 2
    // shows that the arguments are judged before a display is needed.
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_TRUE(isOneLine(r.err)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The id is padded to eight digits, as in the table: 0x200001 gives 0x00200001. That is ten
// characters and the terminator, which fit in the 16 bytes.
std::string hex(xcb_window_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", id);
  return text;
}

TEST(WindowsCommand, ListsTheWindowsAsATableAndAsJSON) {
  XTestDesktop desktop(false);
  ASSERT_TRUE(desktop.ready()) << desktop.error();
  TestWindow back;
  back.netName = "back \"quoted\"";
  back.x = 5;
  back.y = 6;
  back.width = 70;
  back.height = 80;
  xcb_window_t backId = desktop.client().create(back);
  TestWindow front;
  front.name = "two\nlines";
  // The opacity is a fraction of 0xFFFFFFFF, so this value is slightly more than a half: the table
  // shows 0.5 and the JSON 0.5000000001164153.
  front.opacity = 0x80000000u;
  // This window does not state its pid itself, yet both listings below have to show this process's
  // pid for it.
  front.setPid = false;
  xcb_window_t frontId = desktop.client().create(front);
  const std::string display = "DISPLAY=" + desktop.display();
  const std::string pid = std::to_string(getpid());

  auto table = runTool({"windows"}, {display});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  // The window created last is on top and comes first. The pid is right-aligned in seven columns,
  // so 1234 gets three blanks before it. The newline in the name is printed as \n to keep one row
  // for each window, while quotes stay as they are.
  EXPECT_EQ(table.out,
            "WINDOW          PID        LAYER  ALPHA  ON   FRAME                  NAME\n" +
                hex(frontId) + "  " + std::string(7 - pid.size(), ' ') + pid +
                "            0    0.5  yes  10,10 200x100          two\\nlines\n" + hex(backId) + "  " +
                std::string(7 - pid.size(), ' ') + pid + "            0      1  yes  5,6 70x80              back \"quoted\"\n");

  auto json = runTool({"windows", "--json"}, {display});
  EXPECT_EQ(json.status, 0) << json.err;
  // In JSON the quotes are escaped as well, and the ids are decimal numbers instead of padded
  // hexadecimal.
  EXPECT_EQ(json.out,
            "[\n  {\"windowNumber\": " + std::to_string(frontId) + ", \"pid\": " + pid +
                ", \"windowName\": \"two\\nlines\", \"windowFrame\": {\"x\": 10, \"y\": 10, \"width\": 200, \"height\": "
                "100}, \"isOnscreen\": true, \"windowAlpha\": 0.5000000001164153, \"windowLevel\": 0},\n"
                "  {\"windowNumber\": " +
                std::to_string(backId) + ", \"pid\": " + pid +
                ", \"windowName\": \"back \\\"quoted\\\"\", \"windowFrame\": {\"x\": 5, \"y\": 6, \"width\": 70, "
                "\"height\": 80}, \"isOnscreen\": true, \"windowAlpha\": 1, \"windowLevel\": 0}\n]\n");

  // Below the front window, this process's windows: the back one.
  auto below = runTool({"windows", "--pid", pid, "--below", std::to_string(frontId), "--json"}, {display});
  EXPECT_EQ(below.status, 0) << below.err;
  EXPECT_NE(below.out.find("\"windowNumber\": " + std::to_string(backId)), std::string::npos) << below.out;
  EXPECT_EQ(below.out.find("\"windowNumber\": " + std::to_string(frontId)), std::string::npos) << below.out;
  // --below also takes the id in the form the table prints, so it can be copied from there.
  auto hexBelow = runTool({"windows", "--pid", pid, "--below", hex(frontId)}, {display});
  EXPECT_EQ(hexBelow.status, 0) << hexBelow.err;
  // Two newlines are the heading and a single row.
  EXPECT_EQ(std::count(hexBelow.out.begin(), hexBelow.out.end(), '\n'), 2) << hexBelow.out;
  auto otherPid = runTool({"windows", "--pid", "1", "--json"}, {display});
  // A pid that owns no listed window gives an empty array, which is still valid JSON.
  EXPECT_EQ(otherPid.out, "[]\n");

  // A window the list does not hold: said, rather than every window listed.
  for (const std::string unknown : {"0x7fffff0", "4242"}) {
    // One id is hexadecimal and one decimal. Both are well formed, so the status is 1 and not the
    // 2 of bad arguments.
    auto missing = runTool({"windows", "--pid", pid, "--below", unknown}, {display});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(isOneLine(missing.err)) << missing.err;
    // The message gives the id in hexadecimal even when it was typed in decimal, as 4242 is.
    EXPECT_NE(missing.err.find("has no window 0x"), std::string::npos) << missing.err;
  }
}

}  // namespace
