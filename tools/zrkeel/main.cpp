// zrkeel: every family of the library from the shell.
#include <cstdio>
#include <exception>
#include <iostream>

#include "Command.h"

namespace {

using zrkeel::cli::Command;
using zrkeel::cli::commands;

void printHelp(std::ostream& out) {
  out << "usage: zrkeel COMMAND [ARGUMENTS]\n"
         "       zrkeel COMMAND --help\n"
         "       zrkeel --version\n\n"
         "Options take --name VALUE or --name=VALUE (and -o FILE); -- ends the options.\n\n"
         "commands:\n";
  for (const Command& c : commands()) {
    // Pads names to 12 columns: "users" gets 7 spaces. A name of 12 or more characters still gets
    // one, so it never runs into the synopsis.
    out << "  " << c.name << std::string(c.name.size() < 12 ? 12 - c.name.size() : 1, ' ')
        << c.synopsis << "\n";
  }
}

void printUsage(const Command& c, std::ostream& out) {
  out << c.synopsis << "\n\nusage:\n" << c.usage;
  // The empty test must come first, since back() on an empty string is undefined.
  if (!c.usage.empty() && c.usage.back() != '\n') out << "\n";
}

// A command line the tool cannot take: one line, status 2.
int refuse(const std::string& why) {
  std::cerr << "zrkeel: " << why << "\n";
  return 2;
}

// The result points into the list behind commands(), so that list must not change while main holds
// it. Null means no such name.
const Command* findCommand(const std::string& name) {
  for (const Command& c : commands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  zrkeel::cli::Arguments args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    if (args.size() > 2) return refuse(args[0] + " takes at most one COMMAND");
    if (args.size() == 2) {
      const Command* c = findCommand(args[1]);
      if (!c) return refuse("unknown command '" + args[1] + "' (try zrkeel --help)");
      printUsage(*c, std::cout);
      return 0;
    }
    // Help that was asked for is a success on stdout; a call with no command is a usage error, so
    // the same text goes to stderr with status 2.
    printHelp(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    if (args.size() > 1) return refuse("--version takes no arguments");
    std::cout << "zrkeel " << ZRKEEL_VERSION << "\n";
    return 0;
  }
  const Command* command = findCommand(args[0]);
  if (!command) {
    // A lone "-" counts as a command name, not an option.
    const bool option = args[0].size() > 1 && args[0][0] == '-';
    return refuse((option ? "unknown option '" : "unknown command '") + args[0] + "' (try zrkeel --help)");
  }
  zrkeel::cli::Arguments rest(args.begin() + 1, args.end());
  // Scanned before the command runs, so --help works even beside arguments the command would
  // refuse.
  for (const auto& a : rest) {
    if (a == "--") break;  // what follows is an argument, even --help
    if (a == "--help" || a == "-h") {
      printUsage(*command, std::cout);
      return 0;
    }
  }
  // Status 2 marks a wrong command line and 1 a failure while running. Keep the UsageError handler
  // first: a more general one ahead of it could take its exceptions and return 1.
  try {
    return command->run(rest);
  } catch (const zrkeel::cli::UsageError& e) {
    std::cerr << "zrkeel " << command->name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "zrkeel " << command->name << ": " << e.what() << "\n";
    return 1;
  }
}
