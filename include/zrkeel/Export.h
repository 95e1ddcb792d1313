#pragma once

// The export marks, for programs that include the public headers by this name.
#include "platform/Export.h"
