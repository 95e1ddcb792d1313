#pragma once

// Peak memory of one side of a benchmark, measured in a process of its own: the
// benchmark program started again with a flag naming the side, which does its work once,
// keeping what it read as a running application would, and reports on standard output
// how much it found and the kernel's account of its own peak resident set (VmHWM, which
// the child reads itself: the one wait4 reports carries the parent's from before exec).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

namespace calendar_bench {

inline constexpr const char* kPeakMemoryChildFlag = "--peak-memory-child=";

struct ChildRun {
  long peakKilobytes = 0;  // 0 when the child failed
  std::size_t found = 0;
};

// Runs this program again as the side's child, with this process's environment.
inline ChildRun runPeakMemoryChild(const std::string& side) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string flag = kPeakMemoryChildFlag + side;
  char* argv[] = {const_cast<char*>("/proc/self/exe"), flag.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return {};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  ChildRun run;
  if (std::sscanf(text.c_str(), "%zu %ld", &run.found, &run.peakKilobytes) != 2) return {};
  return run;
}

// The side this process is to run as a child, or null when it is the benchmark itself.
inline const char* peakMemoryChildSide(int argc, char** argv) {
  if (argc != 2 || std::strncmp(argv[1], kPeakMemoryChildFlag, std::strlen(kPeakMemoryChildFlag)) != 0) return nullptr;
  return argv[1] + std::strlen(kPeakMemoryChildFlag);
}

// What a child says when its work is done: how much it found, and its peak resident set.
inline int reportPeakMemory(std::size_t found) {
  long peak = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) peak = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  std::printf("%zu %ld\n", found, peak);
  return 0;
}

inline double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024; }

// The main function of a benchmark program with a peak-memory child: the child's side
// when it was started as one, else the benchmarks.
inline int benchmarkMainWithPeakMemoryChild(int argc, char** argv, int (*childMain)(const std::string& side)) {
  if (const char* side = peakMemoryChildSide(argc, argv)) return childMain(side);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace calendar_bench
