#include "tests/static_initialisation/AvatarDrawnBeforeMain.h"

#include "zrkeel/InitialsAvatar.h"

namespace {

// Drawn during static initialisation, before main and before the library's own
// translation units have run their initialisers.
const std::shared_ptr<NSImage> drawn = InitialsAvatar::imageWithInitialsFromText("Static Start", {40, 40});

}  // namespace

std::shared_ptr<NSImage> avatarDrawnBeforeMain() { return drawn; }
