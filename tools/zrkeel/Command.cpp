/*
 * Constructing a CommandRegistration adds its command to one shared list, kept sorted by name,
 * which commands() returns for reading.
 */
#include "Command.h"

#include <algorithm>

namespace zrkeel::cli {
namespace {
// The list is built on first use, so registrations made during static initialisation can run in
// any order.
std::vector<Command>& registry() {
  static std::vector<Command> all;
  return all;
}
}  // namespace

CommandRegistration::CommandRegistration(Command command) {
  auto& all = registry();
  all.push_back(std::move(command));
  std::sort(all.begin(), all.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
}

const std::vector<Command>& commands() { return registry(); }

}  // namespace zrkeel::cli
