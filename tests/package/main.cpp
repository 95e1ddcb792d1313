// Uses the installed headers and library as an application would.
#include <zrkeel/zrkeel.h>

#include <cstdio>

int main() {
  auto color = ColorRef::colorWithHexBGR(0xFF8000);
  auto image = ImageCompositing::imageWithColor(color, {4, 4});
  auto pixel = image->pixelAtPoint({1, 1});
  if (!pixel || pixel->red != 255 || pixel->green != 128 || pixel->blue != 0) {
    std::puts("unexpected pixel");
    return 1;
  }
  std::puts("ok");
  return 0;
}
