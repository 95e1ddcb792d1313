// The platform's module loader: a module of this build gives its entry point, anything
// else a failure that names the file and why, and the platform's own modules load from
// the build tree's zrkeel/ folder.
#include "platform/detail/PrivateModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/eventkit/detail/EdsModule.h"
#include "platform/iconservices/detail/SvgModule.h"
#include "tests/support/ImageTesting.h"

namespace {

using namespace zrkeel::platform;
using zrkeel::testing::TemporaryDirectory;

constexpr const char* kExampleEntry = "zrkeel_example_module_answer";

TEST(PrivateModule, AModuleOfThisBuildGivesItsEntryPoint) {
  const ModuleEntry module = loadModuleFileEntry(ZRKEEL_EXAMPLE_MODULE_THIS, kExampleEntry);
  // Stops here on failure, because the next line calls through the address.
  ASSERT_NE(module.address, nullptr) << module.failure;
  // The cast must match the entry point's real signature, as the loader hands out an untyped
  // address.
  EXPECT_EQ(reinterpret_cast<int (*)()>(module.address)(), 42);
  EXPECT_TRUE(module.failure.empty());
}

TEST(PrivateModule, EveryOtherFileIsRefusedWithItsReason) {
  TemporaryDirectory folder;
  const std::string text = folder.file("text.so");
  // The stream closes with the statement, so the loader finds the text already written.
  std::ofstream(text) << "not a shared object\n";
  struct Case {
    std::string path;
    const char* entry;
    std::string failure;  // how the failure begins
  };
  // The rows fail at successive stages: the file does not load, it loads but is no module, it is a
  // module of another build, or it is the right module without the entry asked for.
  const Case cases[] = {
      {folder.file("missing.so"), kExampleEntry, "cannot load " + folder.file("missing.so")},
      {text, kExampleEntry, "cannot load " + text},
      // A shared object, but none of the library's modules.
      {"libm.so.6", kExampleEntry, "libm.so.6 is not a module of this library"},
      {ZRKEEL_EXAMPLE_MODULE_OTHER, kExampleEntry,
       std::string(ZRKEEL_EXAMPLE_MODULE_OTHER) + " belongs to build " + ZRKEEL_MODULE_BUILD + "-other of the library"},
      {ZRKEEL_EXAMPLE_MODULE_THIS, "zrkeel_no_such_entry",
       std::string(ZRKEEL_EXAMPLE_MODULE_THIS) + " has no entry point zrkeel_no_such_entry"},
  };
  for (const Case& c : cases) {
    const ModuleEntry module = loadModuleFileEntry(c.path, c.entry);
    EXPECT_EQ(module.address, nullptr) << c.path;
    // rfind with position 0 matches only at the start, so this is a prefix test; what follows,
    // such as the system's own reason, may vary.
    EXPECT_EQ(module.failure.rfind(c.failure, 0), 0u) << c.path << ": " << module.failure;
  }
}

TEST(PrivateModule, ThePlatformsModulesLoadOnceFromTheBuildTree) {
  // Checked first, since the loads below would otherwise prove nothing about the modules just
  // built.
  EXPECT_EQ(moduleDirectory(), ZRKEEL_BUILD_MODULE_DIR);
  using zrkeel::platform::eventkit::kEdsModuleEntry;
  using zrkeel::platform::eventkit::kEdsModuleName;
  using zrkeel::platform::iconservices::kSvgModuleEntry;
  using zrkeel::platform::iconservices::kSvgModuleName;
  for (auto [name, entry] : {std::pair{kEdsModuleName, kEdsModuleEntry}, std::pair{kSvgModuleName, kSvgModuleEntry}}) {
    const ModuleEntry first = loadModuleEntry(name, entry);
    ASSERT_NE(first.address, nullptr) << first.failure;
    // Asking again must give the same address as the first load.
    EXPECT_EQ(loadModuleEntry(name, entry).address, first.address);
  }
  // The name is bare: the loader adds the directory in front and ".so" behind, as the expected
  // message shows. A missing module comes back as a null address with a reason.
  const ModuleEntry missing = loadModuleEntry("no-such-module", kExampleEntry);
  EXPECT_EQ(missing.address, nullptr);
  EXPECT_EQ(missing.failure.rfind(std::string("cannot load ") + ZRKEEL_BUILD_MODULE_DIR + "/no-such-module.so", 0), 0u)
      << missing.failure;
}

}  // namespace
