#include "platform/foundation/NSCharacterSet.h"

#include "platform/foundation/detail/CharacterSetImpl.h"

NSCharacterSet::NSCharacterSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NSCharacterSet::~NSCharacterSet() = default;

namespace {

// A frozen ICU set (frozen sets are safe for concurrent reads) from a pattern.
std::shared_ptr<NSCharacterSet> setFromPattern(const char16_t* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto impl = std::make_unique<NSCharacterSet::Impl>();
  impl->set.applyPattern(icu::UnicodeString(pattern), status);
  if (U_FAILURE(status)) impl->set.clear();
  impl->set.freeze();
  return std::make_shared<NSCharacterSet>(std::move(impl));
}

}  // namespace

std::shared_ptr<NSCharacterSet> NSCharacterSet::letterCharacterSet() {
  static const std::shared_ptr<NSCharacterSet> letters = setFromPattern(u"[\\p{L}\\p{M}]");
  return letters;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::whitespaceCharacterSet() {
  static const std::shared_ptr<NSCharacterSet> whitespaces = setFromPattern(u"[\\p{Zs}\\u0009]");
  return whitespaces;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::whitespaceAndNewlineCharacterSet() {
  static const std::shared_ptr<NSCharacterSet> set = setFromPattern(u"[\\p{Z}\\u0009-\\u000D\\u0085]");
  return set;
}

bool NSCharacterSet::longCharacterIsMember(char32_t character) const noexcept {
  if (character > 0x10FFFF) return false;
  return impl_->set.contains(static_cast<UChar32>(character));
}
