#pragma once

#include <unicode/uniset.h>

#include "platform/foundation/NSCharacterSet.h"

struct NSCharacterSet::Impl {
  icu::UnicodeSet set;
};
