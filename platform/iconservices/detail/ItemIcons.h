#pragma once

#include <string>

#include "zrkeel/platform/iconservices/IconServices.h"

namespace zrkeel::platform::iconservices {

// The icon of the item at the path, followed through links, by the content type and
// icon names GIO gives it: fnfErr when nothing is there (a link to nothing included),
// with one query and no look at the item beforehand.
OSErr iconRefForItemAtPath(const std::string& path, IconRef* outIconRef);

}  // namespace zrkeel::platform::iconservices
