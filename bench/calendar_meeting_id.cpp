// extractMeetingId on long notes, beside a plain ICU regular-expression search and
// beside memchr over the same bytes (the rate at which the text can be read at all).
#include <benchmark/benchmark.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "calendar/MeetingId.h"

namespace {

// Notes of about the given size: ordinary text, digits and hyphens included, with the
// identifier near the end (or none).
std::string notes(std::size_t size, bool withId) {
  const std::string line = "Agenda item 12-34: review the plan for q3-2026 with the team, m-1 notes. ";
  std::string text;
  while (text.size() < size) text += line;
  if (withId) text += "Dial in: m12-345-678 (pin 4711)";
  return text;
}

// The peer: one compiled pattern and one matcher, reset on each text.
struct PlainICU {
  std::unique_ptr<icu::RegexMatcher> matcher;
  PlainICU() {
    UErrorCode status = U_ZERO_ERROR;
    matcher = std::make_unique<icu::RegexMatcher>(icu::UnicodeString(u"m\\d{1,2}-\\d{1,3}-\\d{1,3}"), 0, status);
  }
  std::optional<std::string> find(const std::string& utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    matcher->reset(text);
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher->find(status)) return std::nullopt;
    std::string out;
    matcher->group(status).toUTF8String(out);
    return out;
  }
};

void BM_MeetingId_ZRKeel(benchmark::State& state) {
  std::string text = notes(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  if (extractMeetingId(text) != PlainICU().find(text)) state.SkipWithError("the regular expression differs");
  for (auto _ : state) benchmark::DoNotOptimize(extractMeetingId(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_MeetingId_PlainICU(benchmark::State& state) {
  std::string text = notes(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  PlainICU icu;
  for (auto _ : state) benchmark::DoNotOptimize(icu.find(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// memchr for a byte the notes do not hold: one pass over every byte, no other work.
void BM_MeetingId_Memchr(benchmark::State& state) {
  std::string text = notes(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  if (std::memchr(text.data(), '\x01', text.size())) state.SkipWithError("the byte occurs");
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    benchmark::DoNotOptimize(std::memchr(text.data(), '\x01', text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Sizes and whether the identifier is there; each size runs the three side by side.
void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {int64_t{1} << 10, int64_t{64} << 10, int64_t{1} << 20}) {
    b->Args({size, 1})->Args({size, 0});
  }
}
BENCHMARK(BM_MeetingId_ZRKeel)->Apply(sizes);
BENCHMARK(BM_MeetingId_PlainICU)->Apply(sizes);
BENCHMARK(BM_MeetingId_Memchr)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
