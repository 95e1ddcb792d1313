#include "platform/foundation/NSObject.h"

NSObject::~NSObject() = default;
