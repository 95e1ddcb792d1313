#include "zrkeel/Initials.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSString.h"

namespace {

NSString firstLetterOfText(const NSString& text) {
  if (text.length() == 0) return NSString();
  // Only the first character is searched, never further on.
  NSRange first = text.rangeOfComposedCharacterSequenceAtIndex(0);
  NSRange letter = text.rangeOfCharacterFromSet(*NSCharacterSet::letterCharacterSet(), 0, first);
  if (letter.location == NSNotFound) return NSString();
  return text.substringWithRange(letter);
}

NSString initialsOfText(const NSString& text) {
  auto components = text.componentsSeparatedByCharactersInSet(*NSCharacterSet::whitespaceCharacterSet());
  // Components are taken by position: an empty first or last one gives no letter.
  NSString letters = firstLetterOfText(components.front());
  if (components.size() >= 2) letters = letters.stringByAppendingString(firstLetterOfText(components.back()));
  if (letters.length() == 0) letters = NSString("#");
  return letters.uppercaseString();
}

}  // namespace

namespace Initials {

std::string firstLetterOfTextWithText(const std::optional<std::string>& text) {
  return firstLetterOfText(NSString(text.value_or(std::string()))).UTF8String();
}

std::string initials(const std::optional<std::string>& text) {
  return initialsOfText(NSString(text.value_or(std::string()))).UTF8String();
}

}  // namespace Initials
