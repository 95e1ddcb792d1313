#pragma once

#include <optional>
#include <string>
#include <vector>

// The examples of the project's README, read from the README itself when a test runs,
// so that a README change that breaks one fails the tests.
namespace zrkeel::testing {

struct ReadmeCommand {
  int line = 0;         // its line in the README, from 1
  std::string text;     // the command line as written, its comment included
  std::string comment;  // what follows its "#" outside quotes, trimmed; empty when none
};

struct ReadmeExamples {
  std::vector<ReadmeCommand> shell;  // the command lines of the ```sh blocks, in order
  std::vector<std::string> programs;  // the ```c blocks that are whole programs (a main)
};

// Absent when the README cannot be read.
std::optional<ReadmeExamples> readReadmeExamples(const std::string& path);

// The program a command line runs ("zrkeel", "./scripts/gallery", "export"): its first
// word after any NAME=VALUE settings in front.
std::string programOf(const std::string& command);

}  // namespace zrkeel::testing
