#include "calendar/MeetingId.h"

#include <memory>

#include "platform/foundation/NSRegularExpression.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr const char* kMeetingIdPattern = R"(m\d{1,2}-\d{1,3}-\d{1,3})";

// Built once; matching does not change it, so every thread shares it.
const std::shared_ptr<NSRegularExpression>& meetingIdExpression() {
  static const std::shared_ptr<NSRegularExpression> expression = [] {
    std::shared_ptr<NSError> ignored;  // dropped without output
    return NSRegularExpression::initWithPattern(kMeetingIdPattern, 0, &ignored);
  }();
  return expression;
}

}  // namespace

std::optional<std::string> extractMeetingId(const std::string& text) {
  const auto& expression = meetingIdExpression();
  if (!expression) return std::nullopt;
  const NSString string(text);
  // The first of all matches over the whole text is the leftmost one.
  auto match = expression->firstMatchInString(string, 0, NSMakeRange(0, string.length()));
  if (!match) return std::nullopt;
  return string.substringWithRange(match->range()).UTF8String();
}
