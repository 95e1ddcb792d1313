// extractMeetingId on long notes, beside a plain ICU regular-expression search and
// beside memchr over the same bytes (the rate at which the text can be read at all),
// on two kinds of notes: ASCII text with no candidate but the identifier, and text like
// real invitations, with many an m before a digit or an accented letter.
#include <benchmark/benchmark.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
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

// Notes like real invitations, the same for every run: sentences in several languages
// (accented words after an m), links, phone numbers, tokens such as m2, v3 and
// m12-3456, about 3.6 places per KiB where an m is followed by a digit or a non-ASCII
// byte, and the identifier at the end (or none).
std::string invitationNotes(std::size_t size, bool withId) {
  static const char* const sentences[] = {
      "Hi all, please find the agenda for our weekly sync below. ",
      "R\u00e9union d'\u00e9quipe : m\u00eame salle que la derni\u00e8re fois, ordre du jour ci-dessous. ",
      "Bitte bringt eure Notizen mit, wir m\u00fcssen die Zahlen f\u00fcr Q3 noch einmal durchgehen. ",
      "La reuni\u00f3n ser\u00e1 ma\u00f1ana a las 10:00, m\u00e1s informaci\u00f3n en el enlace. ",
      "Reuni\u00e3o mensal do m\u00eas de mar\u00e7o, dura\u00e7\u00e3o de 30 minutos. ",
      "Spotkanie zespo\u0142u: mo\u017cemy om\u00f3wi\u0107 plan na przysz\u0142y tydzie\u0144. ",
      "M\u00f6tet flyttas till rum m2 p\u00e5 plan 3, vi ses d\u00e4r. ",
      "Sch\u016fzka se kon\u00e1 v m\u00edstnosti 4.12, pros\u00edm p\u0159ijdte v\u010das. ",
      "\u0412\u0441\u0442\u0440\u0435\u0447\u0430 \u043f\u0435\u0440\u0435\u043d\u0435\u0441\u0435\u043d\u0430 \u043d\u0430 "
      "\u0447\u0435\u0442\u0432\u0435\u0440\u0433. ",
      "\u03a3\u03c5\u03bd\u03ac\u03bd\u03c4\u03b7\u03c3\u03b7 \u03c3\u03c4\u03b7\u03bd \u03b1\u03af\u03b8\u03bf\u03c5"
      "\u03c3\u03b1 \u0392. ",
      "\u4f1a\u8b70\u306f\u4e88\u5b9a\u3069\u304a\u308a\u958b\u50ac\u3057\u307e\u3059\u3002 ",
      "Join online: https://meet.example.com/j/8123456789?pwd=Zm9vYmFyMTIz&from=addon ",
      "Or join from a meeting room: https://video.example.org/room/4471-2203 ",
      "Dial in by phone: +49 30 1234-5678 (Germany), +1 555-010-2233 (US), +33 1 23 45 67 89 (France). ",
      "Local numbers: +44 20 7946 0958 (UK), +81 3-4578-1234 (Japan), +61 2 9876 5432 (Australia). ",
      "Phone conference ID: 771 042 38#, then your participant PIN. ",
      "Meeting ID: 812 3456 7890, passcode: 482913. ",
      "Mockups are in the v3 folder; the build v3.2 fixes the login screen. ",
      "Ticket m12-3456 tracks the migration; the design notes are in the wiki. ",
      "Please review the slides before the meeting, especially pages 12-18. ",
      "Time: 10:00-11:00 CET (09:00-10:00 UTC), every second Tuesday. ",
      "Attendees: Ana, Bj\u00f6rn, Chlo\u00e9, Dimitri, Emre, Fran\u00e7ois, G\u00fcl, Hana. ",
      "Learn more about meetings at https://help.example.com/meetings?lang=en-GB ",
      "If you cannot attend, reply to this message or update your RSVP. ",
      "Parking is in level m1 of the garage; visitors sign in at the front desk. ",
      "The team will walk through the roadmap and the open items from last time. ",
      "Microsoft Teams and Zoom links both work; use whichever you prefer from your computer or mobile app. ",
      "Agenda: 1) status of the summer release, 2) customer feedback, 3) timeline for the demo, 4) any other "
      "business. ",
      "Remember to mute your microphone when you are not speaking; we record the first 20 minutes. ",
      "This meeting is scheduled by the Program Management Office on behalf of the product team. ",
      "Lunch will be provided for those attending in person; let me know about dietary requirements. ",
      "Minutes from the previous meeting are attached (minutes-2026-02-17.pdf, 240 KB). ",
      "Bring your laptop charger; the room has two screens and a whiteboard. ",
      "Questions before the meeting? Write to the organiser or ask in the team chat. ",
      "Please accept or decline so we can book a room of the right size. ",
      "Notes will be shared in the usual document after the call; action items go to the tracker. ",
      "The recording will be available for 30 days from the link in the chat. ",
      "Conference room 2.041 (second floor, east wing), next to the kitchen. ",
      "Follow-up from the customer workshop of 12 February: open questions 4, 7 and 9. ",
  };
  constexpr std::size_t count = sizeof sentences / sizeof *sentences;
  // The engine's raw output is the same with every standard library.
  std::mt19937 random(20260301);
  std::string text;
  while (text.size() < size) text += sentences[random() % count];
  if (withId) text += "Meeting code: m12-345-678 ";
  return text;
}

// Places where an m is followed by an ASCII digit or a non-ASCII byte, per KiB.
double candidatesPerKiB(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    count += text[i] == 'm' && ((next >= '0' && next <= '9') || next >= 0x80);
  }
  return static_cast<double>(count) * 1024.0 / static_cast<double>(text.size());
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

using Notes = std::string (*)(std::size_t size, bool withId);

template <Notes makeNotes>
std::string notesOf(const benchmark::State& state) {
  return makeNotes(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
}

template <Notes makeNotes>
void BM_MeetingId_ZRKeel(benchmark::State& state) {
  const std::string text = notesOf<makeNotes>(state);
  const std::optional<std::string> found = extractMeetingId(text);
  if (found != PlainICU().find(text)) state.SkipWithError("the regular expression differs");
  // Only the identifier at the end, so that every byte is searched.
  if (found != (state.range(1) != 0 ? std::optional<std::string>("m12-345-678") : std::nullopt)) {
    state.SkipWithError("the notes hold another identifier");
  }
  for (auto _ : state) benchmark::DoNotOptimize(extractMeetingId(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["candidates/KiB"] = candidatesPerKiB(text);
}

// The 32-byte scan, which processors without AVX-512 take, on the same notes.
template <Notes makeNotes>
void BM_MeetingId_ZRKeelAVX2(benchmark::State& state) {
  const std::string text = notesOf<makeNotes>(state);
  if (!meetingIdScanAvailable(MeetingIdScan::avx2)) state.SkipWithError("no AVX2 here");
  for (auto _ : state) benchmark::DoNotOptimize(extractMeetingId(text, MeetingIdScan::avx2));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

template <Notes makeNotes>
void BM_MeetingId_PlainICU(benchmark::State& state) {
  const std::string text = notesOf<makeNotes>(state);
  PlainICU icu;
  for (auto _ : state) benchmark::DoNotOptimize(icu.find(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// memchr for a byte the notes do not hold: one pass over every byte, no other work.
template <Notes makeNotes>
void BM_MeetingId_Memchr(benchmark::State& state) {
  const std::string text = notesOf<makeNotes>(state);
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
BENCHMARK_TEMPLATE(BM_MeetingId_ZRKeel, notes)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_MeetingId_ZRKeelAVX2, notes)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_MeetingId_PlainICU, notes)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_MeetingId_Memchr, notes)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_MeetingId_ZRKeel, invitationNotes)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_MeetingId_ZRKeelAVX2, invitationNotes)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_MeetingId_PlainICU, invitationNotes)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_MeetingId_Memchr, invitationNotes)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
