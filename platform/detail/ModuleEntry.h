#pragma once

// What each module of the platform's (PrivateModule.h) defines: its entry point, the
// one symbol it exports besides the build it belongs to, which the loader checks
// against the library's own before it takes the entry. Library and modules are built
// together and speak C++ to each other, so no other build's module will do.
// Private to the platform layer.

#define ZR_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

// The function that names the module's build (ZRKEEL_MODULE_BUILD, given to the
// library and its modules alike by the build). A function rather than a variable:
// the tests link a module's objects into a program that also loads the module, and
// two variables of one name there are an ODR violation to AddressSanitizer.
#define ZRKEEL_MODULE_BUILD_SYMBOL "zrkeel_module_build"
#define ZRKEEL_DEFINE_MODULE_BUILD() \
  ZR_MODULE_ENTRY const char* zrkeel_module_build() noexcept { return ZRKEEL_MODULE_BUILD; }
