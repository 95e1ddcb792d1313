#include "platform/appkit/NSPasteboard.h"

#include <algorithm>

#include "platform/appkit/detail/ClipboardSelection.h"

const NSPasteboardType NSStringPboardType = "NSStringPboardType";

NSPasteboard::NSPasteboard() = default;

std::shared_ptr<NSPasteboard> NSPasteboard::generalPasteboard() {
  static const std::shared_ptr<NSPasteboard> general = std::make_shared<NSPasteboard>();
  return general;
}

NSInteger NSPasteboard::declareTypes(const std::vector<NSPasteboardType>& newTypes,
                                     const std::shared_ptr<NSObject>& /*newOwner*/) {
  std::lock_guard lock(lock_);
  declaredTypes_ = newTypes;
  localText_.reset();
  return ++changeCount_;
}

namespace {

// Texts stay UTF-8 from end to end; only ill-formed ones pay for a conversion.
std::string wellFormed(const std::string& utf8) {
  return NSString::isWellFormedUTF8(utf8) ? utf8 : NSString(utf8).UTF8String();
}

}  // namespace

bool NSPasteboard::setString(const std::string& string, const NSPasteboardType& dataType) {
  std::lock_guard lock(lock_);
  if (dataType != NSStringPboardType ||
      std::find(declaredTypes_.begin(), declaredTypes_.end(), dataType) == declaredTypes_.end()) {
    return false;
  }
  if (zrkeel_x11::connectToDisplay()) return zrkeel_x11::publishClipboardText(wellFormed(string));
  localText_ = wellFormed(string);
  return true;
}

std::optional<NSPasteboardType> NSPasteboard::availableTypeFromArray(const std::vector<NSPasteboardType>& types) {
  std::lock_guard lock(lock_);
  if (std::find(types.begin(), types.end(), NSStringPboardType) == types.end()) return std::nullopt;
  bool holdsText = false;
  if (auto connection = zrkeel_x11::connectToDisplay()) {
    holdsText = zrkeel_x11::clipboardOffersText(connection.get()) == zrkeel_x11::SelectionOffer::text;
  } else {
    holdsText = localText_.has_value();
  }
  if (!holdsText) return std::nullopt;
  return NSStringPboardType;
}

std::optional<std::string> NSPasteboard::stringForType(const NSPasteboardType& dataType) {
  std::lock_guard lock(lock_);
  if (dataType != NSStringPboardType) return std::nullopt;
  if (auto connection = zrkeel_x11::connectToDisplay()) {
    auto text = zrkeel_x11::readClipboardText(connection.get());
    if (!text) return std::nullopt;
    return wellFormed(*text);
  }
  return localText_;
}
