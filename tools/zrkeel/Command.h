#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zrkeel::cli {

// A command line the subcommand cannot take: main prints "zrkeel COMMAND: <message>" on
// one line and exits with 2. Other failures (a missing file, a failed write) are
// std::runtime_errors, printed the same way with the status 1.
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
