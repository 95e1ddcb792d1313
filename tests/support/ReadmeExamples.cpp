/*
 * Reads a Markdown file line by line and collects commands from its sh blocks and whole programs
 * from its c blocks. A line starting with three backticks switches between inside and outside a
 * block, and the opening one names the language. programOf stands apart and takes a single command
 * line.
 */
#include "tests/support/ReadmeExamples.h"

#include <fstream>
#include <sstream>

namespace zrkeel::testing {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Where the comment of a shell line starts: a # after white space, outside quotes.
std::size_t commentStart(const std::string& line) {
  // The quote character that is open, or 0 outside quotes; the other kind of quote inside it is
  // plain text.
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

std::optional<ReadmeExamples> readReadmeExamples(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  ReadmeExamples examples;
  std::string line, language, block;
  bool inBlock = false;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      // Decided at the closing fence, when the block is complete.
      if (inBlock && language == "c" && block.find("int main(") != std::string::npos) examples.programs.push_back(block);
      inBlock = !inBlock;
      language = inBlock ? trimmed(line.substr(3)) : std::string();
      block.clear();
      continue;
    }
    if (!inBlock) continue;
    block += line + "\n";
    if (language != "sh") continue;
    const std::size_t hash = commentStart(line);
    // Without a comment hash is npos, and substr then takes the whole line.
    const std::string command = trimmed(line.substr(0, hash));
    if (command.empty()) continue;  // a comment line: example output
    examples.shell.push_back(
        {number, trimmed(line), hash == std::string::npos ? std::string() : trimmed(line.substr(hash + 1))});
  }
  return examples;
}

std::string programOf(const std::string& command) {
  std::istringstream words(command);
  std::string word;
  while (words >> word) {
    const auto equals = word.find('=');
    // The first character that cannot be in a name must be the "=" itself. In CC=gcc both are at
    // 2, so it is a setting; in ./a=b the dot at 0 comes first, so the word is the program.
    const bool setting = equals != std::string::npos && equals > 0 &&
                         word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == equals;
    if (!setting) return word;
  }
  // An empty line, or one of settings alone, runs no program.
  return {};
}

}  // namespace zrkeel::testing
