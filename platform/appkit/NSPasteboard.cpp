#include "zrkeel/platform/appkit/NSPasteboard.h"

#include <algorithm>

#include "platform/detail/DesktopSession.h"

NSPasteboardStore::~NSPasteboardStore() = default;

namespace {

// The clipboard of the session's display system when it is reachable now, else null.
std::unique_ptr<NSPasteboardStore> sessionClipboard() { return zrkeel::platform::sessionClipboardStore(); }

// The session's clipboard when it is reachable at the time of the call, else a text of
// the process's own.
class SystemStore final : public NSPasteboardStore {
 public:
  void clear() override { localText_.reset(); }

  bool setText(const std::string& utf8) override {
    if (auto clipboard = sessionClipboard()) return clipboard->setText(utf8);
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

// Texts stay UTF-8 from end to end; only ill-formed ones pay for a conversion.
std::string wellFormed(const std::string& utf8) {
  return NSString::isWellFormedUTF8(utf8) ? utf8 : NSString(utf8).UTF8String();
}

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
  if (dataType != NSStringPboardType ||
      std::find(declaredTypes_.begin(), declaredTypes_.end(), dataType) == declaredTypes_.end()) {
    return false;
  }
  return store_->setText(wellFormed(string));
}

std::optional<NSPasteboardType> NSPasteboard::availableTypeFromArray(const std::vector<NSPasteboardType>& types) {
  std::lock_guard lock(lock_);
  if (std::find(types.begin(), types.end(), NSStringPboardType) == types.end()) return std::nullopt;
  if (!store_->holdsText()) return std::nullopt;
  return NSStringPboardType;
}

std::optional<std::string> NSPasteboard::stringForType(const NSPasteboardType& dataType) {
  std::lock_guard lock(lock_);
  if (dataType != NSStringPboardType) return std::nullopt;
  auto text = store_->text();
  if (!text) return std::nullopt;
  return wellFormed(*text);
}
