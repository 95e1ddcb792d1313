/*
 * Turns colours and locations into a sorted list of calibrated RGB stops, then blends between
 * neighbouring stops on request. The simpler initialisers fill in locations and pass on to the
 * last one, which does all the checking. Lookup relies on what that one establishes: at least two
 * stops, finite ascending locations and four components per colour.
 */
#include "zrkeel/platform/appkit/NSGradient.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<NSGradient> NSGradient::initWithStartingColor(const std::shared_ptr<NSColor>& startingColor,
                                                              const std::shared_ptr<NSColor>& endingColor) {
  return initWithColors({startingColor, endingColor}, {0.0, 1.0});
}

std::shared_ptr<NSGradient> NSGradient::initWithColors(const std::vector<std::shared_ptr<NSColor>>& colors) {
  std::vector<CGFloat> locations;
  for (size_t i = 0; i < colors.size(); ++i) {
    // Three colours land at 0, 0.5 and 1. A single colour gets 0 to avoid dividing 0 by 0, and is
    // then rejected by the overload called below.
    locations.push_back(colors.size() > 1 ? static_cast<CGFloat>(i) / static_cast<CGFloat>(colors.size() - 1) : 0.0);
  }
  return initWithColors(colors, locations);
}

std::shared_ptr<NSGradient> NSGradient::initWithColors(const std::vector<std::shared_ptr<NSColor>>& colors,
                                                       const std::vector<CGFloat>& locations) {
  if (colors.size() < 2 || colors.size() != locations.size()) return nullptr;
  auto rgb = NSColorSpace::genericRGBColorSpace();
  std::vector<Stop> stops;
  for (size_t i = 0; i < colors.size(); ++i) {
    if (!colors[i] || !std::isfinite(locations[i])) return nullptr;
    auto color = colors[i]->colorUsingColorSpace(rgb);
    if (!color) return nullptr;
    stops.push_back({std::move(color), locations[i]});
  }
  // The sort must be stable: stops sharing a location keep the order they were passed in, which
  // decides the colour on each side of a sharp edge.
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.location < b.location; });
  return std::shared_ptr<NSGradient>(new NSGradient(std::move(stops)));
}

void NSGradient::getColor(std::shared_ptr<NSColor>* color, CGFloat* location, NSInteger index) const {
  if (index < 0 || index >= numberOfColorStops()) return;
  const Stop& stop = stops_[static_cast<size_t>(index)];
  if (color) *color = stop.color;
  if (location) *location = stop.location;
}

std::shared_ptr<NSColor> NSGradient::interpolatedColorAtLocation(CGFloat location) const {
  if (std::isnan(location) || location <= stops_.front().location) return stops_.front().color;
  // Past this return the location lies below the last stop, so the search loop below stops before
  // running off the end.
  if (location >= stops_.back().location) return stops_.back().color;
  // The first stop beyond the location; the one before it is at or below it.
  size_t upper = 1;
  while (stops_[upper].location <= location) ++upper;
  const Stop& a = stops_[upper - 1];
  const Stop& b = stops_[upper];
  // The search has passed every stop at this location, so a is the last of them and the walk goes
  // back to the earliest.
  if (a.location == location) {
    // The first of the stops at this location.
    size_t first = upper - 1;
    while (first > 0 && stops_[first - 1].location == location) --first;
    return stops_[first].color;
  }
  // The divisor is above 0, since a lies below the location and b beyond it. With stops at 0 and
  // 0.5, location 0.125 gives t = 0.25, so a red of 0.2 blending to 0.6 becomes 0.3.
  CGFloat t = (location - a.location) / (b.location - a.location);
  CGFloat ca[4], cb[4];
  a.color->getComponents(ca);
  b.color->getComponents(cb);
  CGFloat mixed[4];
  for (int i = 0; i < 4; ++i) mixed[i] = ca[i] + (cb[i] - ca[i]) * t;
  return NSColor::colorWithCalibratedRed(mixed[0], mixed[1], mixed[2], mixed[3]);
}
