/*
 * Defines the hidden body of NSCharacterSet: an ICU set.
 */
#pragma once

#include <unicode/uniset.h>

#include "zrkeel/platform/foundation/NSCharacterSet.h"

struct ZR_HIDDEN NSCharacterSet::Impl {
  icu::UnicodeSet set;
};
