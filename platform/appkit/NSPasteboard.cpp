#include "zrkeel/platform/appkit/NSPasteboard.h"

#include <algorithm>
#include <chrono>

#include "platform/detail/DesktopSession.h"
#include "platform/detail/DisplayServiceReport.h"

NSPasteboardStore::~NSPasteboardStore() = default;

namespace {

// The clipboard of the session's display system when it is reachable now, else null
// (with the reason reported as the pasteboard's status).
std::unique_ptr<NSPasteboardStore> sessionClipboard() { return zrkeel::platform::sessionClipboardStore(); }

// An exchange with the store begins: its own failures are reported as it meets them.
void beginExchange() { zrkeel::platform::reportDisplayServiceSucceeded(DisplayService::pasteboard); }

// The session's clipboard when it is reachable at the time of the call, else a text of
// the process's own.
//
// Asking whether there is text reads it: the question and the read that follows it in
// one step (availableTypeFromArray, then stringForType) then cost one exchange with the
// clipboard's owner instead of two, and see the same text. What was read serves only
// the next call, and only within a second.
class SystemStore final : public NSPasteboardStore {
 public:
  void clear() override {
    read_.reset();
    localText_.reset();
  }

  bool setText(const std::string& utf8) override {
    read_.reset();
    if (auto clipboard = sessionClipboard()) return clipboard->setText(utf8);
    localText_ = utf8;
    return true;
  }

  bool holdsText() override {
    read_.reset();
    auto clipboard = sessionClipboard();
    if (!clipboard) return localText_.has_value();
    read_ = Read{clipboard->text(), std::chrono::steady_clock::now()};
    return read_->text.has_value();
  }

  std::optional<std::string> text() override {
    if (read_ && std::chrono::steady_clock::now() - read_->when < std::chrono::seconds(1)) {
      std::optional<std::string> text = std::move(read_->text);
      read_.reset();
      return text;
    }
    read_.reset();
    if (auto clipboard = sessionClipboard()) return clipboard->text();
    return localText_;
  }

 private:
  struct Read {
    std::optional<std::string> text;
    std::chrono::steady_clock::time_point when;
  };
  std::optional<Read> read_;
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
  const bool kept = NSString::isWellFormedUTF8(string) ? store_->setText(string)
                                                       : store_->setText(NSString(string).UTF8String());
  // A store that could not keep the text without saying why: no owner took it.
  if (!kept && !lastDisplayServiceStatus(DisplayService::pasteboard).failed())
    zrkeel::platform::reportDisplayService(DisplayService::pasteboard, DisplayServiceOutcome::notTaken,
                                           "the clipboard could not be taken");
  return kept;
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
