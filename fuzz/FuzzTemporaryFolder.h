#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// A folder of the fuzz target's own under the temporary folder, removed at exit. One in
// memory (under /dev/shm, where there is one) costs no disk writes: the calendar store
// makes no syncs there, which only durability needs.
class FuzzTemporaryFolder {
 public:
  enum class Backing { temporaryFolder, memory };

  explicit FuzzTemporaryFolder(Backing backing = Backing::temporaryFolder) {
    const char* variable = std::getenv("TMPDIR");
    std::string base = variable && *variable ? variable : "/tmp";
    if (backing == Backing::memory && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = base + "/zrkeel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~FuzzTemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzTemporaryFolder(const FuzzTemporaryFolder&) = delete;
  FuzzTemporaryFolder& operator=(const FuzzTemporaryFolder&) = delete;

  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// Makes the file with the bytes, or replaces what it holds; nothing when it cannot be
// made. Plain system calls: a file stream costs more than the input's own work.
inline void writeFuzzFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}
