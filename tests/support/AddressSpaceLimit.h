#pragma once

#include <cstddef>

namespace zrkeel::testing {

// Limits the process's address space to what it has mapped now plus extraBytes, for
// a child of a death test that shows an operation needs no more than that. False when
// the limit could not be set. Meaningless under AddressSanitizer, whose shadow memory
// takes far more.
bool limitAddressSpace(std::size_t extraBytes);

}  // namespace zrkeel::testing
