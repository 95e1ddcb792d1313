/*
 * Carries a domain, a code and a readable text, and joins them for printing.
 */
#include "zrkeel/platform/foundation/NSError.h"

NSError::NSError(std::string domain, NSInteger code, std::string localizedDescription)
    : domain_(std::move(domain)), code_(code), localizedDescription_(std::move(localizedDescription)) {}

std::shared_ptr<NSError> NSError::errorWithDomain(std::string domain, NSInteger code,
                                                  std::string localizedDescription) {
  return std::make_shared<NSError>(std::move(domain), code, std::move(localizedDescription));
}

std::string NSError::description() const {
  // Domain NSPOSIXErrorDomain, code 2 and text Missing give: Error Domain=NSPOSIXErrorDomain
  // Code=2 "Missing".
  return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription_ + "\"";
}
