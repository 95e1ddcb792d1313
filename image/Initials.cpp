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
  // Of the components between separators only the first and the last count, so only
  // they are cut out: a text of many separators needs no memory for each of them.
  const NSCharacterSet& separators = *NSCharacterSet::whitespaceCharacterSet();
  const NSRange whole{0, text.length()};
  const NSRange firstSeparator = text.rangeOfCharacterFromSet(separators, 0, whole);
  NSString letters;
  if (firstSeparator.location == NSNotFound) {
    letters = firstLetterOfText(text);  // one component
  } else {
    // Components are taken by position: an empty first or last one gives no letter.
    const NSRange lastSeparator = text.rangeOfCharacterFromSet(separators, NSBackwardsSearch, whole);
    const NSUInteger lastStart = lastSeparator.location + lastSeparator.length;
    NSString first = text.substringWithRange({0, firstSeparator.location});
    NSString last = text.substringWithRange({lastStart, text.length() - lastStart});
    letters = firstLetterOfText(first).stringByAppendingString(firstLetterOfText(last));
  }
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
