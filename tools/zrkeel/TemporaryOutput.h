#pragma once

#include <string>

namespace zrkeel::cli {

// A file of its own beside an output file, ".NAME.XXXXXX", that takes the output's
// bytes and replaces the output only when it is complete (commit), so that a failed or
// interrupted write leaves the old file as it was. The writer holds it locked while it
// lives, so that one left by a writer that was killed is known by its missing lock: the
// next output to the same file removes those. SIGTERM and SIGINT while it exists remove
// it before the tool ends as they would have ended it; otherwise the destructor does.
class TemporaryOutput {
 public:
  // Throws std::runtime_error, naming the output, when the file cannot be made.
  explicit TemporaryOutput(const std::string& output);
  ~TemporaryOutput();
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  const std::string& path() const noexcept { return path_; }

  // Flushes the file to the disk and renames it over the output; false with errno set
  // when a step fails (a full disk may only show in the flush).
  bool commit();

 private:
  std::string output_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace zrkeel::cli
