#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zrkeel::cli {

// A failure to report: main prints "zrkeel: <message>" on one line and exits with 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Arguments = std::vector<std::string>;

struct Command {
  std::string name;
  std::string synopsis;  // one line: what it does
  std::string usage;     // the argument forms, one per line
  std::function<int(const Arguments&)> run;
};

// Registers a subcommand at static-initialisation time.
struct CommandRegistration {
  explicit CommandRegistration(Command command);
};

const std::vector<Command>& commands();

}  // namespace zrkeel::cli
