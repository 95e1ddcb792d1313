#include "zrkeel/platform/appkit/NSPasteboard.h"

#include <algorithm>

#include "platform/detail/DisplayServiceReport.h"
#include "platform/detail/x11/X11Clipboard.h"

NSPasteboardStore::~NSPasteboardStore() = default;

namespace {

// The clipboard of the session's display system when it is reachable now, else null
// (with the reason reported as the pasteboard's status).
std::unique_ptr<NSPasteboardStore> sessionClipboard() { return zrkeel::platform::x11::connectClipboardStore(); }

// An exchange with the store begins: its own failures are reported as it meets them.
void beginExchange() { zrkeel::platform::reportDisplayServiceSucceeded(DisplayService::pasteboard); }

// The session's clipboard when it is reachable at the time of the call, else a text of
// the process's own.
class SystemStore final : public NSPasteboardStore {
 public:
  void clear() override { localText_.reset(); }

  bool setText(const std::string& utf8) override {
    // The owner process connects on its own: no connection of this process's is needed.
    switch (zrkeel::platform::x11::publishOnDisplay(utf8)) {
      case zrkeel::platform::x11::Publication::taken: return true;
      case zrkeel::platform::x11::Publication::notTaken: return false;
      case zrkeel::platform::x11::Publication::unreachable: break;
    }
    localText_ = utf8;
    return true;
  }

  bool holdsText() override {
    if (auto clipboard = sessionClipboard()) return clipboard->holdsText();
    return localText_.has_value();
  }

  std::optional<std::string> text() override {
    if (auto clipboard = sessionClipboard()) return clipboard->text();
    return localText_;
  }

 private:
  std::optional<std::string> localText_;
};

}  // namespace

NSPasteboard::NSPasteboard() : store_(std::make_shared<SystemStore>()) {}

std::shared_ptr<NSPasteboard> NSPasteboard::generalPasteboard() {
  static const std::shared_ptr<NSPasteboard> general = std::make_shared<NSPasteboard>();
  return general;
}

void NSPasteboard::setStore(std::shared_ptr<NSPasteboardStore> store) {
  std::lock_guard lock(lock_);
  store_ = store ? std::move(store) : std::make_shared<SystemStore>();
}

NSInteger NSPasteboard::declareTypes(const std::vector<NSPasteboardType>& newTypes,
                                     const std::shared_ptr<NSObject>& /*newOwner*/) {
  std::lock_guard lock(lock_);
  declaredTypes_ = newTypes;
  store_->clear();
  return ++changeCount_;
}

bool NSPasteboard::setString(const std::string& string, const NSPasteboardType& dataType) {
  std::lock_guard lock(lock_);
  // Texts stay UTF-8 from end to end; only ill-formed ones pay for a conversion.
  if (dataType != NSStringPboardType ||
      std::find(declaredTypes_.begin(), declaredTypes_.end(), dataType) == declaredTypes_.end()) {
    return false;
  }
  beginExchange();
  if (NSString::isWellFormedUTF8(string)) return store_->setText(string);
  return store_->setText(NSString(string).UTF8String());
}

std::optional<NSPasteboardType> NSPasteboard::availableTypeFromArray(const std::vector<NSPasteboardType>& types) {
  std::lock_guard lock(lock_);
  if (std::find(types.begin(), types.end(), NSStringPboardType) == types.end()) return std::nullopt;
  beginExchange();
  if (!store_->holdsText()) return std::nullopt;
  return NSStringPboardType;
}

std::optional<std::string> NSPasteboard::stringForType(const NSPasteboardType& dataType) {
  std::lock_guard lock(lock_);
  if (dataType != NSStringPboardType) return std::nullopt;
  beginExchange();
  auto text = store_->text();
  if (!text || NSString::isWellFormedUTF8(*text)) return text;
  return NSString(*text).UTF8String();
}
