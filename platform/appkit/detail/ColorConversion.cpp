#include "platform/appkit/detail/ColorConversion.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::appkit {
namespace {

// The three profiles behind the spaces: calibrated RGB is drawn as sRGB, the calibrated
// white space is a grey with the sRGB tone curve.
enum ProfileIndex { kSRGB = 0, kAdobeRGB = 1, kGray = 2, kProfileCount = 3 };

ProfileIndex profileIndex(const NSColorSpace& space) {
  switch (space.profile()) {
    case NSColorSpace::Profile::AdobeRGB1998: return kAdobeRGB;
    case NSColorSpace::Profile::CalibratedWhite: return kGray;
    case NSColorSpace::Profile::CalibratedRGB:
    case NSColorSpace::Profile::SRGB: break;
  }
  return kSRGB;
}

LcmsProfilePtr createAdobeRGB1998() {
  // Adobe RGB (1998): D65 white, its primaries, a pure power curve of 563/256.
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}};
  LcmsToneCurvePtr gamma(cmsBuildGamma(nullptr, 563.0 / 256.0));
  cmsToneCurve* curves[3] = {gamma.get(), gamma.get(), gamma.get()};
  return LcmsProfilePtr(cmsCreateRGBProfile(&white, &primaries, curves));
}

LcmsProfilePtr createSRGBGray() {
  // The sRGB tone curve as a parametric curve of type 4.
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  LcmsToneCurvePtr curve(cmsBuildParametricToneCurve(nullptr, 4, params));
  return LcmsProfilePtr(cmsCreateGrayProfile(cmsD50_xyY(), curve.get()));
}

struct Transforms {
  cmsHTRANSFORM table[kProfileCount][kProfileCount] = {};

  Transforms() {
    const LcmsProfilePtr profiles[kProfileCount] = {LcmsProfilePtr(cmsCreate_sRGBProfile()), createAdobeRGB1998(),
                                                    createSRGBGray()};
    const cmsUInt32Number formats[kProfileCount] = {TYPE_RGB_DBL, TYPE_RGB_DBL, TYPE_GRAY_DBL};
    for (int from = 0; from < kProfileCount; ++from) {
      for (int to = 0; to < kProfileCount; ++to) {
        if (from == to) continue;
        // No cache: a transform without one may be used by several threads at once.
        table[from][to] = cmsCreateTransform(profiles[from].get(), formats[from], profiles[to].get(), formats[to],
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
      }
    }
  }
};

const Transforms& transforms() {
  static const Transforms instance;  // built once, kept for the life of the process
  return instance;
}

double clampUnit(double v) {
  if (!(v > 0.0)) return 0.0;  // also NaN
  return v < 1.0 ? v : 1.0;
}

}  // namespace

void convertColor(const NSColorSpace& from, const CGFloat* in, const NSColorSpace& to,
                  CGFloat* out) noexcept {
  ProfileIndex f = profileIndex(from);
  ProfileIndex t = profileIndex(to);
  int inCount = f == kGray ? 1 : 3;
  int outCount = t == kGray ? 1 : 3;
  if (f == t) {
    std::copy(in, in + inCount, out);
    return;
  }
  if (f == kGray && t == kSRGB) {
    // Grey with the sRGB tone curve is exactly R = G = B.
    out[0] = out[1] = out[2] = in[0];
    return;
  }
  cmsHTRANSFORM transform = transforms().table[f][t];
  if (!transform) {
    for (int i = 0; i < outCount; ++i) out[i] = in[std::min(i, inCount - 1)];
    return;
  }
  double src[3] = {in[0], inCount > 1 ? in[1] : 0.0, inCount > 2 ? in[2] : 0.0};
  double dst[3] = {0.0, 0.0, 0.0};
  cmsDoTransform(transform, src, dst, 1);
  std::copy(dst, dst + outCount, out);
}

DrawableColor drawableColor(const NSColor& color) noexcept {
  CGFloat components[4] = {0.0, 0.0, 0.0, 0.0};
  color.getComponents(components);
  CGFloat rgb[3] = {0.0, 0.0, 0.0};
  convertColor(*color.colorSpace(), components, *NSColorSpace::sRGBColorSpace(), rgb);
  return {clampUnit(rgb[0]), clampUnit(rgb[1]), clampUnit(rgb[2]), clampUnit(color.alphaComponent())};
}

}  // namespace zrkeel::platform::appkit
