// zrkeel samples: the input pictures of the README's examples, drawn by the library.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "SampleImages.h"

namespace zrkeel::cli {
namespace {

// Makes the target folder when needed and draws each sample picture into it, printing one line per
// file. A name that is already taken is skipped before its picture is drawn, so a second run over
// the same folder adds only what is missing. An exception from a drawing or a write ends the loop
// and leaves the remaining samples unwritten.
int runSamples(const Arguments& args) {
  Options o(args, {}, {});
  if (o.positional().size() > 1) throw UsageError("give one FOLDER, or none for the current one");
  const std::string folder = o.positional().empty() ? "." : o.positional()[0];
  std::error_code error;
  // This overload reports failure through the error code instead of throwing, which lets the
  // message below name the folder. A folder that already exists is not a failure.
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot make the folder " + folder + ": " + error.message());
  // The path may exist and still not be a folder; that case is reported in the system's own words
  // for ENOTDIR.
  if (!std::filesystem::is_directory(folder)) throw std::runtime_error(folder + ": " + std::strerror(ENOTDIR));
  for (const SampleImage& sample : sampleImages()) {
    const std::string path = (std::filesystem::path(folder) / sample.fileName).string();
    // A file of that name may be the user's own picture: it stays.
    struct stat existing {};
    // lstat looks at the name itself, so a symbolic link counts as taken even when its target is
    // missing. stat would fail on such a link, and the sample would then be written through it or
    // over it.
    if (::lstat(path.c_str(), &existing) == 0) {
      std::printf("%s: kept, it is already there\n", path.c_str());
      continue;
    }
    auto image = sample.draw();
    writePNG(*image, path);
    std::printf("%s: %gx%g\n", path.c_str(), image->size().width, image->size().height);
  }
  return 0;
}

const CommandRegistration registration({
    "samples",
    "write the sample pictures the README's examples use (photo, frame, mask, paper, badge)",
    "  zrkeel samples [FOLDER]      (default: the current folder, made when missing)\n\n"
    "  Writes photo.png (64 x 48), frame.png (80 x 64, clear inside), mask.png (64 x 48, a disc),\n"
    "  paper.png (80 x 64) and badge.png (48 x 48, a dot), the pictures the gallery composes.\n"
    "  A file of one of those names that is already there is kept.\n",
    runSamples,
});

}  // namespace
}  // namespace zrkeel::cli
