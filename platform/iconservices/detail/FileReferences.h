#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/iconservices/FSRef.h"

namespace zrkeel::platform::iconservices {

// The path of the item a record names, when that item is still there.
std::optional<std::string> pathForFSRef(const FSRef& ref);

}  // namespace zrkeel::platform::iconservices
