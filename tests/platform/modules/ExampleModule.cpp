// A module as the platform's loader expects one (platform/detail/ModuleEntry.h), built
// for the loader's tests: once for this build, once for another (tests/CMakeLists.txt).
#include "platform/detail/ModuleEntry.h"

ZRKEEL_DEFINE_MODULE_BUILD();

ZR_MODULE_ENTRY int zrkeel_example_module_answer() noexcept { return 42; }
