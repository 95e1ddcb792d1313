/*
 * Defines the root class's virtual destructor out of line.
 */
#include "zrkeel/platform/foundation/NSObject.h"

NSObject::~NSObject() = default;
