#include "platform/detail/DesktopSession.h"

#include <cstdlib>

namespace zrkeel::platform {
namespace {

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::string setting(const char* name, const char* value) { return std::string(name) + "=" + value; }

}  // namespace

SessionChoice sessionChoice() {
  const char* forced = variable("ZRKEEL_DESKTOP_BACKEND");
  std::string ignored;
  if (forced) {
    std::string value = forced;
    if (value == "wayland") return {{DisplaySystem::wayland}, "forced by ZRKEEL_DESKTOP_BACKEND=wayland"};
    if (value == "x11") return {{DisplaySystem::x11}, "forced by ZRKEEL_DESKTOP_BACKEND=x11"};
    ignored = "; ZRKEEL_DESKTOP_BACKEND=" + value + " is neither wayland nor x11 and is ignored";
  }
  const char* socket = variable("WAYLAND_SOCKET");
  const char* wayland = variable("WAYLAND_DISPLAY");
  const char* display = variable("DISPLAY");
  SessionChoice choice;
  if (socket || wayland) {
    choice.order.push_back(DisplaySystem::wayland);
    choice.reason = socket ? setting("WAYLAND_SOCKET", socket) : setting("WAYLAND_DISPLAY", wayland);
    if (display) {
      choice.order.push_back(DisplaySystem::x11);
      choice.reason += ", then X11 where the compositor lacks a protocol (" + setting("DISPLAY", display) + ")";
    }
  } else if (display) {
    choice.order.push_back(DisplaySystem::x11);
    choice.reason = setting("DISPLAY", display) + " and no Wayland compositor named";
  } else {
    choice.reason = "none of WAYLAND_DISPLAY, WAYLAND_SOCKET and DISPLAY is set";
  }
  choice.reason += ignored;
  return choice;
}

}  // namespace zrkeel::platform
