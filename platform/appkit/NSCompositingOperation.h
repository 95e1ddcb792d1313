#pragma once

#include "zrkeel/platform/foundation/NSTypes.h"

// Porter-Duff compositing operations, by the platform's values.
enum NSCompositingOperation : NSUInteger {
  NSCompositingOperationClear = 0,
  NSCompositingOperationCopy = 1,        // the source replaces the destination, alpha too
  NSCompositingOperationSourceOver = 2,  // the source over the destination
  NSCompositingOperationSourceIn = 3,    // the source where the destination is opaque
  NSCompositingOperationSourceOut = 4,
  NSCompositingOperationSourceAtop = 5,
  NSCompositingOperationDestinationOver = 6,
  NSCompositingOperationDestinationIn = 7,
  NSCompositingOperationDestinationOut = 8,
  NSCompositingOperationDestinationAtop = 9,
  NSCompositingOperationXOR = 10,
  NSCompositingOperationPlusLighter = 13,
};
