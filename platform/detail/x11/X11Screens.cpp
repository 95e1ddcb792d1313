/*
 * Reads the monitor layout over a connection opened for the one call and converts it to screens in
 * the platform's coordinates. One scale, found first, applies to all monitors; the monitors of
 * every root window are then gathered in pixels, and conversion waits until the primary is known,
 * because each frame is relative to it. Each blocking wait for the server is preceded by
 * expectAnswers, which is what bounds it.
 */
#include "platform/detail/x11/X11Screens.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/detail/x11/X11Connection.h"

namespace zrkeel::platform::x11 {
namespace {

// A positive whole number of GDK_SCALE, the toolkit's own integer scale.
std::optional<CGFloat> toolkitScale() {
  const char* text = std::getenv("GDK_SCALE");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // The whole text must be a number: "2" gives 2, while "1.5" stops at the dot and is refused.
  // Refusing 0 also matters because listScreens divides by the scale.
  if (*end != '\0' || value < 1 || value > 64) return std::nullopt;
  return static_cast<CGFloat>(value);
}

// Xft.dpi from the resource database on the root window, over 96.
std::optional<CGFloat> resourceScale(Connection& connection, xcb_window_t root) {
  xcb_connection_t* c = connection.get();
  // The length counts 4-byte units, so up to 4 MiB of the database is read.
  auto cookie = xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20);
  connection.expectAnswers();
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
  // A missing property comes back as a reply with format 0, so this covers it too.
  if (!reply || reply->format != 8) return std::nullopt;
  std::string database(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  // One resource a line: "Xft.dpi:\t192".
  for (std::size_t start = 0; start < database.size();) {
    std::size_t end = database.find('\n', start);
    // The last line may lack a newline; start then moves past the end and the loop stops.
    if (end == std::string::npos) end = database.size();
    std::string line = database.substr(start, end - start);
    start = end + 1;
    constexpr const char* kName = "Xft.dpi:";
    if (line.rfind(kName, 0) != 0) continue;
    std::string value = line.substr(std::strlen(kName));
    char* stop = nullptr;
    double dpi = std::strtod(value.c_str(), &stop);
    while (stop && (*stop == ' ' || *stop == '\t')) ++stop;
    // The first Xft.dpi line decides, even when its value is unusable. Written as !(dpi > 0), the
    // test also refuses NaN. "\t192" passes and gives 192 / 96 = 2.
    if (stop == value.c_str() || (stop && *stop != '\0') || !(dpi > 0) || dpi > 96.0 * 64) return std::nullopt;
    return dpi / 96.0;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::shared_ptr<NSScreen>> listScreens() {
  std::vector<std::shared_ptr<NSScreen>> screens;
  auto connection = connectToDisplay();
  if (!connection) return screens;
  xcb_connection_t* c = connection->get();
  // xcb_get_extension_data may have to wait for the server; what it returns belongs to the
  // connection and must not be freed.
  connection->expectAnswers();
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (!randr || !randr->present) return screens;

  xcb_screen_t* first = defaultScreen(c);
  // GDK_SCALE wins over Xft.dpi, and 1 applies when neither is usable. The argument of value_or is
  // evaluated regardless, so the property is read even when GDK_SCALE is set.
  CGFloat scale = toolkitScale().value_or(resourceScale(*connection, first->root).value_or(1.0));

  struct Monitor {
    CGRect pixels;
    bool primary;
  };
  std::vector<Monitor> monitors;
  for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem; xcb_screen_next(&roots)) {
    // The final 1 asks for active monitors only. A root whose reply fails is skipped and the
    // others still count.
    auto cookie = xcb_randr_get_monitors(c, roots.data->root, 1);
    connection->expectAnswers();
    Reply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(c, cookie, nullptr));
    if (!reply) continue;
    for (auto m = xcb_randr_get_monitors_monitors_iterator(reply.get()); m.rem; xcb_randr_monitor_info_next(&m)) {
      monitors.push_back({{{static_cast<CGFloat>(m.data->x), static_cast<CGFloat>(m.data->y)},
                           {static_cast<CGFloat>(m.data->width), static_cast<CGFloat>(m.data->height)}},
                          m.data->primary != 0});
    }
  }
  if (monitors.empty()) return screens;
  // The server's order is otherwise kept. If no monitor is marked primary, the first one reported
  // serves as the origin.
  std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  // X11 counts y downwards from the top; the platform upwards from the primary's bottom.
  const CGRect primary = monitors.front().pixels;
  for (const Monitor& m : monitors) {
    // With a 1920x1080 primary at (0, 0) and a 2560x1440 monitor at (1920, 0), the second gets x =
    // 1920 and y = 1080 - 1440 = -360; at scale 2 its frame is (960, -180) with size 1280x720.
    CGFloat x = m.pixels.origin.x - primary.origin.x;
    CGFloat y = (primary.origin.y + primary.size.height) - (m.pixels.origin.y + m.pixels.size.height);
    screens.push_back(std::make_shared<NSScreen>(
        CGRect{{x / scale, y / scale}, {m.pixels.size.width / scale, m.pixels.size.height / scale}}, scale));
  }
  return screens;
}


}  // namespace zrkeel::platform::x11
