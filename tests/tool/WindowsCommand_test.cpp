// zrkeel windows: the window list from the shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/ToolRunner.h"
#include "tests/support/XTestClient.h"

namespace {

using zrkeel::testing::runTool;
using zrkeel::testing::TestWindow;
using zrkeel::testing::XTestDesktop;

bool isOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

TEST(WindowsCommand, WithoutADisplayItSaysSoInOneLine) {
  for (const char* display : {"", ":4999"}) {
    auto table = runTool({"windows"}, {std::string("DISPLAY=") + display});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out, "");
    EXPECT_TRUE(isOneLine(table.err)) << table.err;
    EXPECT_NE(table.err.find("no X display"), std::string::npos) << table.err;
    auto json = runTool({"windows", "--json"}, {std::string("DISPLAY=") + display});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "[]\n");
    EXPECT_TRUE(isOneLine(json.err)) << json.err;
  }
}

TEST(WindowsCommand, RefusesBadArguments) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"windows", "--below", "5"},
                                                                {"windows", "--pid", "abc"},
                                                                {"windows", "--pid", "-3"},
                                                                {"windows", "--pid", "99999999999"},
                                                                {"windows", "--pid", "1", "--below", "x"},
                                                                {"windows", "extra"},
                                                                {"windows", "--size", "1"}}) {
    auto r = runTool(args, {"DISPLAY="});
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_TRUE(isOneLine(r.err)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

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
  front.opacity = 0x80000000u;
  front.setPid = false;
  xcb_window_t frontId = desktop.client().create(front);
  const std::string display = "DISPLAY=" + desktop.display();
  const std::string pid = std::to_string(getpid());

  auto table = runTool({"windows"}, {display});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.out,
            "WINDOW          PID        LAYER  ALPHA  ON   FRAME                  NAME\n" +
                hex(frontId) + "  " + std::string(7 - pid.size(), ' ') + pid +
                "            0    0.5  yes  10,10 200x100          two\\nlines\n" + hex(backId) + "  " +
                std::string(7 - pid.size(), ' ') + pid + "            0      1  yes  5,6 70x80              back \"quoted\"\n");

  auto json = runTool({"windows", "--json"}, {display});
  EXPECT_EQ(json.status, 0) << json.err;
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
  auto hexBelow = runTool({"windows", "--pid", pid, "--below", hex(frontId)}, {display});
  EXPECT_EQ(hexBelow.status, 0) << hexBelow.err;
  EXPECT_EQ(std::count(hexBelow.out.begin(), hexBelow.out.end(), '\n'), 2) << hexBelow.out;
  auto otherPid = runTool({"windows", "--pid", "1", "--json"}, {display});
  EXPECT_EQ(otherPid.out, "[]\n");
}

}  // namespace
