#pragma once

#include <cstdint>

// The platform's integer types, fixed at 64 bits as on every desktop it runs on.
using NSInteger = std::int64_t;
using NSUInteger = std::uint64_t;
