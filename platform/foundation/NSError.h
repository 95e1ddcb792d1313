#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// The domains of errors the platform reports: the system's errno values, and the
// platform's own codes.
inline constexpr char NSPOSIXErrorDomain[] = "NSPOSIXErrorDomain";
inline constexpr char NSCocoaErrorDomain[] = "NSCocoaErrorDomain";
inline constexpr NSInteger NSFileWriteUnknownError = 512;

// A failure reported by a platform operation: a domain, a code within it and a text
// for people. description is the text the platform's error object gives when it is
// printed: the domain, the code and the localized description together.
class ZR_EXPORT NSError : public NSObject {
 public:
  NSError(std::string domain, NSInteger code, std::string localizedDescription);
  NSError() = delete;
  static std::shared_ptr<NSError> errorWithDomain(std::string domain, NSInteger code,
                                                  std::string localizedDescription);

  const std::string& domain() const noexcept { return domain_; }
  NSInteger code() const noexcept { return code_; }
  const std::string& localizedDescription() const noexcept { return localizedDescription_; }
  // Error Domain=<domain> Code=<code> "<localized description>"
  std::string description() const;

 private:
  std::string domain_;
  NSInteger code_;
  std::string localizedDescription_;
};
