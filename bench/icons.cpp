// File icons through the icons family: a repeated path (decided once per process)
// beside a plain hash-map lookup, and 1,000 files never asked about before beside
// GIO's own query of their icons (the content sniffing every answer needs).
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zrkeel/Icons.h"

namespace {

namespace fs = std::filesystem;

// The run's own folder, removed when the program ends.
struct BenchFolder {
  fs::path path;
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "zrkeel-bench-icons-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& benchFolder() {
  static const BenchFolder folder;
  return folder.path;
}

// count new files of mixed kinds (text, PDF, PNG, a shell script and one without a
// telling name or content) in a folder of their own, removed with the batch so that a
// long run does not fill the disk.
struct FileBatch {
  fs::path folder;
  std::vector<std::string> paths;
  FileBatch() = default;
  FileBatch(FileBatch&& other) noexcept : folder(std::exchange(other.folder, {})), paths(std::move(other.paths)) {}
  ~FileBatch() { remove(); }
  void remove() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
    folder.clear();
  }
};

FileBatch makeFiles(int count) {
  static int batch = 0;
  FileBatch files;
  files.folder = benchFolder() / std::to_string(batch++);
  fs::create_directories(files.folder);
  const char* kinds[][2] = {{".txt", "plain words\n"},
                            {".pdf", "%PDF-1.4\n"},
                            {"", "\x89PNG\r\n\x1A\n"},
                            {".sh", "#!/bin/sh\necho hi\n"},
                            {"", "\x01\x02\x03"}};
  for (int i = 0; i < count; ++i) {
    const auto& kind = kinds[i % 5];
    const std::string path = (files.folder / ("file-" + std::to_string(i) + kind[0])).string();
    std::ofstream(path) << kind[1];
    files.paths.push_back(path);
  }
  return files;
}

void BM_FileIconRepeatedPath(benchmark::State& state) {
  const FileBatch files = makeFiles(1);
  const std::string& path = files.paths.front();
  auto workspace = NSWorkspace::sharedWorkspace();
  Icons::fileIconForPath(workspace, path, true);
  for (auto _ : state) benchmark::DoNotOptimize(Icons::fileIconForPath(workspace, path, true));
}
BENCHMARK(BM_FileIconRepeatedPath);

// The peer: the same path looked up in a hash map of images.
void BM_HashMapLookupPeer(benchmark::State& state) {
  const FileBatch files = makeFiles(1);
  const std::string& path = files.paths.front();
  std::unordered_map<std::string, std::shared_ptr<NSImage>> images;
  images[path] = std::make_shared<NSImage>(CGSize{128, 128});
  for (int i = 0; i < 100; ++i) images[path + std::to_string(i)] = nullptr;
  for (auto _ : state) {
    auto it = images.find(path);
    std::shared_ptr<NSImage> image = it->second;
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_HashMapLookupPeer);

// What a new image of its own costs, beside the lookup: every answer is one, so that a
// caller drawing into its icon changes no one else's.
void BM_NewImageOverSharedPixels(benchmark::State& state) {
  const FileBatch files = makeFiles(1);
  auto icon = Icons::fileIconForPath(NSWorkspace::sharedWorkspace(), files.paths.front(), true);
  const CGImageRef pixels = icon->CGImageForProposedRect(nullptr, nullptr, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(NSImage::initWithCGImage(pixels, {128, 128}));
}
BENCHMARK(BM_NewImageOverSharedPixels);

void BM_FileIcon1000NewFiles(benchmark::State& state) {
  auto workspace = NSWorkspace::sharedWorkspace();
  for (auto _ : state) {
    state.PauseTiming();
    FileBatch files = makeFiles(1000);
    state.ResumeTiming();
    for (const std::string& path : files.paths)
      benchmark::DoNotOptimize(Icons::fileIconForPath(workspace, path, true));
    state.PauseTiming();
    files.remove();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FileIcon1000NewFiles)->Unit(benchmark::kMillisecond);

// The peer: GIO's query of the icon and content type of each file.
void BM_GioQueryInfo1000NewFiles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FileBatch files = makeFiles(1000);
    state.ResumeTiming();
    for (const std::string& path : files.paths) {
      GFile* file = g_file_new_for_path(path.c_str());
      GFileInfo* info =
          g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                            G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
      benchmark::DoNotOptimize(info);
      if (info) g_object_unref(info);
      g_object_unref(file);
    }
    state.PauseTiming();
    files.remove();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GioQueryInfo1000NewFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
