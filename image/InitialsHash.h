#pragma once

#include <cstdint>
#include <string>

namespace zrkeel::image {

// The hash of a set of initials that chooses an avatar's gradient colour: the platform
// string hash of the text (FNV-1a over its UTF-16 code units) with its bits mixed by a
// 64-bit finaliser. FNV-1a alone leaves the high bits of texts of one to three code
// units tied to their length (every one-letter text hashes negative), so the sign and
// the remainder by 100 would depend on the number of letters more than on the letters.
// Equal texts give equal values in every run.
std::int64_t initialsHash(const std::string& initials);

}  // namespace zrkeel::image
