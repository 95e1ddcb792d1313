#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/Export.h"

// The first letter of a text and the initials of a person's name. Texts are UTF-8; an
// absent text counts as the empty text, and ill-formed UTF-8 is read with U+FFFD in
// place of each bad sequence. Both are pure functions, safe on any thread.
//
// Nothing throws: without memory for the answer, the empty text (and "#" for initials).
namespace Initials {

// The empty text, or exactly one letter (general category L or M) copied in its own
// case from the first character of the text: the first letter of that character's
// base and combining marks. A text whose first character holds no letter (a space, a
// digit, a punctuation mark) gives the empty text even when letters follow.
ZR_EXPORT std::string firstLetterOfTextWithText(const std::optional<std::string>& text) noexcept;

// The upper-cased first letters of the first and the last word (split at every space
// separator or tab; a line break does not split), or "#" when they give no letter.
// Never empty.
ZR_EXPORT std::string initials(const std::optional<std::string>& text) noexcept;

}  // namespace Initials
