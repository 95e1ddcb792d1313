// zrkeel windows: the window list, as the library's records give it.
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "Command.h"
#include "JsonText.h"
#include "Options.h"
#include "zrkeel/platform/DisplayServiceStatus.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/ZRCGWindow.h"

namespace zrkeel::cli {
namespace {

// A number as JSON: integers as they are, other values in their shortest exact form,
// null when they are not finite.
std::string jsonNumber(const NSNumber& n) {
  // JSON has no literal for NaN or infinity, so writing either as it stands would make the whole
  // output unparsable.
  if (n.kind() == NSNumber::Kind::Double && !std::isfinite(n.doubleValue())) return "null";
  return n.stringValue();
}

// A name on one table line: control characters written as escapes.
std::string printable(const std::string& s) {
  std::string out;
  // Reading each char as unsigned keeps the bytes of a UTF-8 sequence, 0x80 and up, out of the c <
  // 0x20 test, where a signed char would be negative. They are copied unchanged.
  for (unsigned char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      // The longest text is four characters and the terminator: byte 0x1B becomes \x1b.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// For the table only: %g keeps six significant digits and drops trailing zeros, so 1920.0 gives
// 1920 and 1234567 gives 1.23457e+06. The JSON output goes through jsonNumber instead, which does
// not round this way.
std::string shortNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

void printJSON(const std::vector<std::shared_ptr<ZRWindowInformation>>& windows) {
  std::string out = "[";
  bool first = true;
  for (const auto& w : windows) {
    CGRect f = w->windowFrame();
    // The separator goes before each record rather than after it, so the last one has no trailing
    // comma, which JSON forbids.
    out += first ? "\n" : ",\n";
    out += "  {\"windowNumber\": " + jsonNumber(*w->windowNumber()) + ", \"pid\": " + jsonNumber(*w->pid()) +
           ", \"windowName\": " + jsonString(w->windowName()) + ", \"windowFrame\": {\"x\": " +
           jsonNumber(*NSNumber::numberWithDouble(f.origin.x)) +
           ", \"y\": " + jsonNumber(*NSNumber::numberWithDouble(f.origin.y)) +
           ", \"width\": " + jsonNumber(*NSNumber::numberWithDouble(f.size.width)) +
           ", \"height\": " + jsonNumber(*NSNumber::numberWithDouble(f.size.height)) +
           "}, \"isOnscreen\": " + (w->isOnscreen() ? "true" : "false") +
           ", \"windowAlpha\": " + jsonNumber(*w->windowAlpha()) + ", \"windowLevel\": " + jsonNumber(*w->windowLevel()) +
           "}";
    first = false;
  }
  // An empty list closes on the same line and prints as []; otherwise the bracket gets a line of
  // its own.
  out += windows.empty() ? "]\n" : "\n]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

void printTable(const std::vector<std::shared_ptr<ZRWindowInformation>>& windows) {
  // The widths here must match those of the row format below. The name comes last because its
  // length has no bound and would push later columns out of line.
  std::printf("%-10s  %7s  %11s  %5s  %-3s  %-21s  %s\n", "WINDOW", "PID", "LAYER", "ALPHA", "ON", "FRAME", "NAME");
  for (const auto& w : windows) {
    CGRect f = w->windowFrame();
    // A window at -1280,0 of 1280 by 1024 reads "-1280,0 1280x1024".
    std::string frame = shortNumber(f.origin.x) + "," + shortNumber(f.origin.y) + " " + shortNumber(f.size.width) + "x" +
                        shortNumber(f.size.height);
    char number[32];
    // At least eight digits after 0x fill the ten-character column: 0x1c00007 prints as
    // 0x01c00007. Even a full 64-bit value needs only 18 characters and the terminator.
    std::snprintf(number, sizeof number, "0x%08llx", w->windowNumber()->unsignedLongLongValue());
    std::printf("%-10s  %7s  %11s  %5s  %-3s  %-21s  %s\n", number, w->pid()->stringValue().c_str(),
                w->windowLevel()->stringValue().c_str(), shortNumber(w->windowAlpha()->doubleValue()).c_str(),
                w->isOnscreen() ? "yes" : "no", frame.c_str(), printable(w->windowName()).c_str());
  }
}

int runWindows(const Arguments& args) {
  Options o(args, {"pid", "below"}, {"json"});
  if (!o.positional().empty()) throw UsageError("unexpected argument '" + o.positional()[0] + "'");
  // Only the per-process query takes the window to look behind, so without --pid the option would
  // not shape the list.
  if (o.has("below") && !o.has("pid")) throw UsageError("--below needs --pid");
  // Stays null when --pid is absent, which keeps that case apart from a process id of 0 and picks
  // the query below.
  std::shared_ptr<NSNumber> pid;
  std::uint64_t below = 0;
  if (auto text = o.value("pid")) {
    std::uint64_t n = parseUnsigned(*text, "process id");
    // Checked before the cast to int: 2147483648 is refused here instead of turning into another
    // process id.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      throw UsageError("bad process id '" + *text + "': too large");
    pid = NSNumber::numberWithInt(static_cast<int>(n));
  }
  if (auto text = o.value("below")) {
    // Window numbers as X tools print them (0x...) or in decimal.
    bool hex = text->size() > 2 && (*text)[0] == '0' && ((*text)[1] == 'x' || (*text)[1] == 'X');
    below = hex ? parseHex(*text, "window number") : parseUnsigned(*text, "window number");
  }

  // Without --below this is 0, the null window id, and the check for a listed reference window is
  // skipped.
  const auto reference = static_cast<CGWindowID>(below);
  auto windows = pid ? ZRCGWindow::windowInformationForPID(pid, static_cast<std::int64_t>(below))
                     : ZRCGWindow::windowInformation();
  // An empty list says nothing by itself: the display may be missing, unreachable or
  // gone on the way.
  if (auto status = lastDisplayServiceStatus(DisplayService::windowList); status.failed())
    throw std::runtime_error(status.message);
  // Behind a window the list does not hold, the library lists every on-screen window:
  // say so rather than answer for a window that is not there.
  if (reference != kCGNullWindowID &&
      CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, reference)->count() == 0) {
    // The lookup just made is a display request of its own and can also come back empty because
    // the connection failed. The status is read again so that such a failure is not reported as a
    // missing window.
    if (auto status = lastDisplayServiceStatus(DisplayService::windowList); status.failed())
      throw std::runtime_error(status.message);
    char number[32];
    std::snprintf(number, sizeof number, "0x%08x", reference);
    throw std::runtime_error(std::string("the display has no window ") + number + " in its window list");
  }
  // The checks above all come before the first output, so a failure they find leaves stdout empty
  // and a reader of --json gets no partial list.
  if (o.has("json")) {
    printJSON(windows);
  } else {
    printTable(windows);
  }
  return 0;
}

const CommandRegistration registration({
    "windows",
    "list the desktop's windows, front to back",
    "  zrkeel windows [--json]\n"
    "  zrkeel windows --pid PID [--below WINDOW] [--json]\n\n"
    "  Every window of the session, front to back: its number (the X window id, sway's con id or\n"
    "  KWin's window id), process id, layer, alpha, whether it is on screen, its frame (x,y from\n"
    "  the top left of the screen, width x height) and its name. Under Wayland the compositor's\n"
    "  own protocol lists them (sway's IPC, KWin's plasma window management, foreign-toplevel),\n"
    "  else X11 (XWayland's windows only); zrkeel session says which. A property the protocol\n"
    "  does not tell prints as its default. With --pid only the on-screen windows of that\n"
    "  process whose alpha is above 0, and with --below only those behind that window (a\n"
    "  number, 0x for hexadecimal; one the list does not hold is refused). --json writes\n"
    "  the records' seven fields instead. Fails with one line when there is no display,\n"
    "  it cannot be reached or the connection is lost while listing.\n",
    runWindows,
});

}  // namespace
}  // namespace zrkeel::cli
