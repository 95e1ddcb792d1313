#include <gtest/gtest.h>

#include "tests/static_initialisation/AvatarDrawnBeforeMain.h"

namespace {

// The text attributes are named by constants that are set before any code runs, so an
// avatar drawn from another static initialiser is drawn with its white letters, not
// with the black of a missing colour.
TEST(StaticInitialisation, AnAvatarDrawnBeforeMainHasWhiteLetters) {
  auto avatar = avatarDrawnBeforeMain();
  ASSERT_TRUE(avatar);
  int white = 0, dark = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      auto p = avatar->pixelAtPoint({x + 0.5, y + 0.5});
      ASSERT_TRUE(p);
      if (p->red > 240 && p->green > 240 && p->blue > 240) ++white;
      if (p->red < 40) ++dark;
    }
  }
  EXPECT_GT(white, 30);
  EXPECT_EQ(dark, 0);
}

}  // namespace
