// The command line: help, errors, and the colour and gallery commands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/ToolRunner.h"

namespace {

using zrkeel::testing::TemporaryDirectory;
using zrkeel::testing::pixelIs;
using zrkeel::testing::runTool;

// The last character must be the only newline, so empty text, a line without its newline and
// "a\nb\n" (two newlines) all fail.
bool isOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// text also fails when the file is missing.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ToolTest, HelpListsTheCommands) {
  auto r = runTool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("color"), std::string::npos);
  EXPECT_NE(r.out.find("gallery"), std::string::npos);
  EXPECT_NE(r.out.find("compose"), std::string::npos);
  auto usage = runTool({"color", "--help"});
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.out.find("--hex"), std::string::npos);
}

TEST(ToolTest, BadArgumentsGiveOneLineAndAFailingStatus) {
  // Each entry is one whole command line. Several differ from a good one in a single point, such
  // as an output name with nothing before ".png", or 17 hex digits.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"no-such-command"},
      {"color"},
      {"color", "--hex"},
      {"color", "--hex", "zz"},
      {"color", "--hex", "1", "--bytes", "1,2,3"},
      {"color", "--bytes", "1,2"},
      {"color", "--bytes", "1,-2,3"},
      {"color", "--hex", "1", "--space", "cmyk"},
      {"color", "--text", "FF", "--space", "adobe"},
      {"color", "--hex", "1", "--frobnicate"},
      {"color", "--hex", "1", "-o", "/tmp/x.png", "--size", "0x5"},
      {"color", "--hex", "1", "-o", "/no/such/folder/x.png"},
      {"color", "--hex", "1", "-o", "/tmp/never-written.png", "--size", "100000x100000"},
      {"gallery", "extra"},
      {"color", "--hex", "12345678901234567"},
      {"color", "--hex", "0x"},
      {"color", "--hex", "#"},
      {"color", "--hex", "-1"},
      {"color", "--hex=1", "--lighter=yes"},
      {"color", "--hex", "1", "-o", "/tmp/swatch.jpg"},
      {"color", "--hex", "1", "-o", "/tmp/swatch"},
      {"color", "--hex", "1", "-o", "/tmp/.png"},
      {"gallery", "--output=/tmp/gallery.PNG.txt"},
  };
  for (const auto& args : cases) {
    auto r = runTool(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_NE(r.status, 0) << joined;
    // The call with no arguments is held only to a failing status. What it prints, and on which
    // stream, is left open.
    if (!args.empty()) {
      EXPECT_TRUE(isOneLine(r.err)) << joined << ": " << r.err;
      EXPECT_EQ(r.out, "") << joined;
    }
  }
}

TEST(ToolTest, ColorPrintsComponentsAndWritesASwatch) {
  TemporaryDirectory dir;
  // 0xFF8000 splits into bytes 255, 128 and 0, so red is 255/255 = 1 and green is 128/255 =
  // 0.501961.
  auto r = runTool({"color", "--hex", "0xFF8000", "-o", dir.file("s.png"), "--size", "3x2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("red: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("green: 0.501961\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("space: calibrated RGB\n"), std::string::npos) << r.out;
  auto swatch = NSImage::initWithContentsOfFile(dir.file("s.png"));
  ASSERT_NE(swatch, nullptr);
  EXPECT_TRUE(CGSizeEqualToSize(swatch->size(), {3, 2}));
  // (2, 1) is a corner of the 3x2 picture, so the fill has to reach the edges and alpha has to be
  // 255.
  EXPECT_TRUE(pixelIs(*swatch, {2, 1}, {255, 128, 0, 255}));

  // The largest byte gives the brightness before the change, 204/255 = 0.8. The lighter shade has
  // to raise it to 0.9.
  auto adobe = runTool({"color", "--bytes", "51,102,204", "--space", "adobe", "--lighter"});
  ASSERT_EQ(adobe.status, 0) << adobe.err;
  EXPECT_NE(adobe.out.find("brightness: 0.9\n"), std::string::npos) << adobe.out;

  // Leading blanks and the 0x are passed over and reading stops at the first z, which leaves 0x12
  // = 18. In rgb order the lowest byte is red, so red is 18/255 = 0.0705882.
  auto text = runTool({"color", "--text", "  0x12zz", "--order", "rgb"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("red: 0.0705882\n"), std::string::npos) << text.out;
}

TEST(ToolTest, HexValuesAreHexadecimalWithOrWithoutAPrefix) {
  struct Case {
    std::string hex;
    std::string components;
  };
  // The number of digits picks the form, not the value: 0x00000000 has eight digits and so carries
  // an alpha of 0, while FF is short and fills only the lowest byte, blue. 0777 read as
  // hexadecimal is 00 07 77, giving green 7/255 and blue 119/255; read as octal it would be 0x1FF,
  // with blue 1.
  const Case cases[] = {
      {"336699", "red: 0.2\ngreen: 0.4\nblue: 0.6\n"},
      {"3366CC", "red: 0.2\ngreen: 0.4\nblue: 0.8\n"},
      {"0x3366cc", "red: 0.2\ngreen: 0.4\nblue: 0.8\n"},
      {"#3366CC", "red: 0.2\ngreen: 0.4\nblue: 0.8\n"},
      {"0777", "red: 0\ngreen: 0.027451\nblue: 0.466667\n"},  // not octal
      {"FF", "red: 0\ngreen: 0\nblue: 1\n"},
      // Eight digits are RRGGBBAA, as compose reads colours.
      {"3366CC80", "red: 0.2\ngreen: 0.4\nblue: 0.8\nalpha: 0.501961\n"},
      {"#336699ff", "red: 0.2\ngreen: 0.4\nblue: 0.6\nalpha: 1\n"},
      {"0x00000000", "red: 0\ngreen: 0\nblue: 0\nalpha: 0\n"},
  };
  for (const Case& c : cases) {
    auto r = runTool({"color", "--hex", c.hex});
    ASSERT_EQ(r.status, 0) << c.hex << ": " << r.err;
    // The expected lines are searched for as one string, so they must be adjacent and in this
    // order.
    EXPECT_NE(r.out.find(c.components), std::string::npos) << c.hex << ": " << r.out;
  }
}

TEST(ToolTest, ColorSaysWhatTheLibrarysAnswerMeans) {
  // A text that does not begin with a number gives opaque black, with a note why.
  auto hash = runTool({"color", "--text", "#3366CC"});
  // A text that cannot be read is not an error: the status stays 0 and the explanation goes to
  // standard error, so standard output holds only the colour.
  ASSERT_EQ(hash.status, 0) << hash.err;
  EXPECT_EQ(hash.err,
            "zrkeel color: note: '#3366CC' does not begin with a hexadecimal number (a # is not read as part of one; "
            "write 3366CC or 0x3366CC), so the colour is opaque black\n");
  EXPECT_NE(hash.out.find("red: 0\ngreen: 0\nblue: 0\nalpha: 1\n"), std::string::npos) << hash.out;
  auto letters = runTool({"color", "--text", "zz"});
  EXPECT_EQ(letters.err, "zrkeel color: note: 'zz' does not begin with a hexadecimal number, so the colour is opaque black\n");
  // A leading blank and a 0x prefix are both accepted, so no note may appear.
  EXPECT_EQ(runTool({"color", "--text", " 0x3366CC"}).err, "");

  // A shade is calibrated RGB whatever the colour's space, and says so.
  auto adobe = runTool({"color", "--hex", "3366CC", "--space", "adobe", "--lighter"});
  ASSERT_EQ(adobe.status, 0) << adobe.err;
  // This takes the first line with its newline. If there were no newline, npos + 1 would wrap to 0
  // and the empty string would fail the comparison.
  EXPECT_EQ(adobe.out.substr(0, adobe.out.find('\n') + 1),
            "space: calibrated RGB (the lighter shade of a colour in Adobe RGB (1998): shades are always calibrated "
            "RGB)\n");
  auto calibrated = runTool({"color", "--hex", "3366CC", "--darker"});
  EXPECT_EQ(calibrated.out.substr(0, calibrated.out.find('\n') + 1), "space: calibrated RGB\n");
}

TEST(ToolTest, SamplesAreWrittenAndOwnFilesKept) {
  TemporaryDirectory dir;
  // The test creates neither "new" nor "samples", so the command has to make the nested folders
  // itself.
  const std::string folder = dir.file("new/samples");
  {
    // The inner block closes the stream, so the bytes are in the file before the tool runs.
    std::ofstream mine(dir.file("photo.png"));
    mine << "my own photo";
  }
  auto first = runTool({"samples", folder});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::pair<const char*, CGSize> written[] = {
      {"photo.png", {64, 48}}, {"frame.png", {80, 64}}, {"mask.png", {64, 48}},
      {"paper.png", {80, 64}}, {"badge.png", {48, 48}},
  };
  for (const auto& [name, size] : written) {
    auto image = NSImage::initWithContentsOfFile(folder + "/" + name);
    ASSERT_NE(image, nullptr) << name;
    EXPECT_EQ(image->size(), size) << name;
  }
  auto frame = NSImage::initWithContentsOfFile(folder + "/frame.png");
  // (40, 32) is the middle of the 80x64 frame.
  EXPECT_TRUE(pixelIs(*frame, {40, 32}, {0, 0, 0, 0}));  // clear inside: a photo shows through

  // This run writes to the top folder, where photo.png already exists. Finding it there must not
  // fail the command, and the file must keep its bytes.
  auto again = runTool({"samples", dir.path()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find(dir.file("photo.png") + ": kept, it is already there\n"), std::string::npos) << again.out;
  EXPECT_EQ(contentsOf(dir.file("photo.png")), "my own photo");
}

TEST(ToolTest, OptionsTakeAttachedValuesAndEndAtTwoDashes) {
  TemporaryDirectory dir;
  // Every option here has its value attached with "=", and the swatch is read back to show that
  // the attached path and size were really used.
  auto attached = runTool({"color", "--hex=FF8000", "--space=adobe", "--output=" + dir.file("s.png"), "--size=2x1"});
  ASSERT_EQ(attached.status, 0) << attached.err;
  EXPECT_NE(attached.out.find("space: Adobe RGB (1998)\n"), std::string::npos) << attached.out;
  auto swatch = NSImage::initWithContentsOfFile(dir.file("s.png"));
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->size(), (CGSize{2, 1}));

  // After "--" an argument that starts with a dash is the name to work on, not an option.
  auto dash = runTool({"initials", "--", "-x"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, "initials: #\nfirst letter: \n");
  // If "--" were ignored, this argument could be taken for an option. The initials in the output
  // show that it was read as a name.
  auto help = runTool({"initials", "--", "--help me"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out, "initials: M\nfirst letter: \n");
  // A font that is not installed is reported on standard output with status 0, so a missing font
  // is an answer and not a failure.
  auto named = runTool({"font-name", "--size", "40x10", "-o", dir.file("f.png"), "--", "--Odd Name"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("not installed"), std::string::npos) << named.out;
  // Without "--" before it, an option the command does not know is still refused.
  auto unknown = runTool({"initials", "--name", "x"});
  EXPECT_NE(unknown.status, 0);
  EXPECT_TRUE(isOneLine(unknown.err)) << unknown.err;
}

TEST(ToolTest, VersionIsPrinted) {
  auto r = runTool({"--version"});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("zrkeel ", 0), 0u) << r.out;
  EXPECT_TRUE(isOneLine(r.out)) << r.out;
}

TEST(ToolTest, ErrorsNameWhatTheyRefuse) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // The two sizes reach different limits. 40000x1 has few pixels but a side above 32767;
  // 20000x20000 keeps both sides within that but has 400000000 pixels, more than 268435456. A test
  // with one size would leave the other limit unchecked.
  const Case cases[] = {
      {{"color", "--hex", "1", "-o", "/tmp/never-written.png", "--size", "40000x1"}, "32767 pixels a side"},
      {{"color", "--hex", "1", "-o", "/tmp/never-written.png", "--size", "20000x20000"}, "268435456 pixels"},
      {{"color", "--hex", "1", "-o", "/tmp/never-written.jpg"}, ".png"},
      {{"color", "--hex", "1", "--shade"}, "--lighter"},
  };
  for (const Case& c : cases) {
    auto r = runTool(c.args);
    EXPECT_NE(r.status, 0) << c.named;
    EXPECT_TRUE(isOneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(ToolTest, GalleryWritesOnePNGAndPrintsItsPath) {
  TemporaryDirectory dir;
  auto r = runTool({"gallery", "-o", dir.file("g.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The path and a newline are the whole output, so a script can use it directly as a file name.
  EXPECT_EQ(r.out, dir.file("g.png") + "\n");
  auto gallery = NSImage::initWithContentsOfFile(dir.file("g.png"));
  ASSERT_NE(gallery, nullptr);
  EXPECT_GT(gallery->size().width, 100);
  EXPECT_GT(gallery->size().height, 100);
  // The 64 x 64 swatch of 0x3366CC is shown at its own size, not scaled to its cell.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  // This finds the bounding box of the exact colour. If no pixel matches, the minimum stays at 1
  // << 30 and the maximum at -1, and the width comes out far from 64.
  for (int y = 0; y < gallery->pixelsHigh(); ++y) {
    for (int x = 0; x < gallery->pixelsWide(); ++x) {
      // Adding 0.5 samples the centre of the pixel, away from the edge it shares with its
      // neighbours.
      auto p = gallery->pixelAtPoint({x + 0.5, y + 0.5});
      // The result may be empty, so p is tested before it is read. The match is exact, so a
      // blended edge pixel does not count.
      if (p && p->red == 0x33 && p->green == 0x66 && p->blue == 0xCC && p->alpha == 255) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    }
  }
  // Both ends belong to the box, hence the + 1: columns 10 to 73 are 64 wide. The same colour
  // anywhere else would stretch the box and fail the test.
  EXPECT_EQ(maxX - minX + 1, 64);
  EXPECT_EQ(maxY - minY + 1, 64);
}

TEST(ToolTest, AFailedWriteLeavesTheOutputFileAsItWas) {
  TemporaryDirectory dir;
  const std::string target = dir.file("g.png");
  {
    std::ofstream old(target, std::ios::binary);
    old << "the picture from before";
  }
  // A file-size limit makes the disk full for the tool: writes past it fail (and the
  // signal that would end the tool is ignored, as it is inherited).
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
  // limit returns an error, which the tool can then report.
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
  // again without privileges. The gallery PNG has to be larger than these 16384 bytes for the
  // write to fail.
  limit.rlim_cur = 16 * 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  auto r = runTool({"gallery", "-o", target});
  // The limit and the signal setting belong to the test process too, so both are restored before
  // any check can run or write something.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(isOneLine(r.err)) << r.err;
  EXPECT_EQ(contentsOf(target), "the picture from before");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "g.png");
  }
  // The count is needed as well as the names: an empty folder would run no check in the loop, and
  // a left-over temporary would be a second file.
  EXPECT_EQ(files, 1);
}

TEST(ToolTest, WriteErrorsSayWhy) {
  TemporaryDirectory dir;
  // Every write to /dev/full fails with ENOSPC although opening it works. The link gives the
  // device a name ending in .png, which the command accepts as an output.
  std::filesystem::create_symlink("/dev/full", dir.file("full.png"));
  struct Case {
    std::string output;
    std::string why;
  };
  // The first case fails while writing and the second because the folder is missing. strerror
  // supplies the reason, so the test does not spell out the C library's wording.
  const Case cases[] = {
      {dir.file("full.png"), std::strerror(ENOSPC)},
      {dir.file("no/such/folder/g.png"), std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    auto r = runTool({"color", "--hex", "3366CC", "--size", "64x64", "-o", c.output});
    EXPECT_NE(r.status, 0) << c.output;
    EXPECT_TRUE(isOneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("cannot write " + c.output + ": " + c.why), std::string::npos) << r.err;
  }
}

TEST(ToolTest, StaleTemporariesOfTheOutputGoWithItsNextWrite) {
  TemporaryDirectory dir;
  // The length is given because the literal contains NUL bytes: 8 bytes of signature, 4 of chunk
  // length and 4 of chunk type make 16. Without it the string would end after the signature.
  const std::string partialPNG("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so each file is complete before the
    // next step.
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
  };
  write(".g.png.Ab12Cd", partialPNG);      // left by a writer that was killed
  write(".g.png.Xy34Zw", "");              // killed before it wrote a byte
  write(".g.png.notes1", "my own notes");  // not the tool's: not a PNG
  write(".h.png.Qr56St", partialPNG);      // another output's
  write(".g.png.Lk78Mn", partialPNG);      // a writer still at work holds it locked
  // The lock belongs to this open file, and reading access is enough to take it. O_CLOEXEC keeps
  // the tool from inheriting the descriptor.
  const int held = ::open(dir.file(".g.png.Lk78Mn").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // The tool has to run while the descriptor is open, since closing it gives up the lock and the
  // file would look abandoned.
  auto r = runTool({"color", "--hex", "3366CC", "--size", "64x64", "-o", dir.file("g.png")});
  ::close(held);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // Gone are Ab12Cd, a partial PNG, and Xy34Zw, which was empty; neither was locked. A file has to
  // match the output's name, be empty or start as a PNG, and be unlocked to be removed.
  EXPECT_EQ(names, (std::vector<std::string>{".g.png.Lk78Mn", ".g.png.notes1", ".h.png.Qr56St", "g.png"}));
}

TEST(ToolTest, AWriteEndedByASignalLeavesNoTemporary) {
  for (int signal : {SIGTERM, SIGINT}) {
    TemporaryDirectory dir;
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watch is in place before the tool starts, so the creation of the temporary file cannot
    // be missed.
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    // Large enough that its PNG takes a while to write.
    pid_t tool = zrkeel::testing::startChild(
        {zrkeel::testing::toolPath(), "color", "--hex", "3366CC", "--size", "4000x4000", "-o", dir.file("g.png")});
    ASSERT_GT(tool, 0);
    // As soon as the temporary file is there, the signal.
    bool created = false;
    pollfd ready{watch, POLLIN, 0};
    // Each wait lasts at most 30 seconds. A timeout or an error ends the loop with created still
    // false, which the assertion below reports.
    while (!created && ::poll(&ready, 1, 30000) == 1) {
      // The buffer is read through inotify_event pointers, so it needs that type's alignment.
      alignas(inotify_event) char events[4096];
      // One read can return several events. A failed read gives -1, and the inner loop then does
      // not run.
      const ssize_t n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        // An event without a name has len 0. The prefix is that of a temporary file for g.png, so
        // the creation of g.png itself does not count.
        created = created || (event->len && std::string(event->name).rfind(".g.png.", 0) == 0);
        // Records differ in length: a fixed header, then len bytes of name with its padding.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    ::close(watch);
    ASSERT_TRUE(created) << "no temporary file appeared";
    ::kill(tool, signal);
    const std::optional<int> status = zrkeel::testing::waitForChild(tool, std::chrono::seconds(30));
    ASSERT_TRUE(status);
    // The tool has to die of the signal itself, not exit with a status of its own, so that its
    // parent can see the cause. A write that finished before the signal fails here as well.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << signal << ": status " << *status;
    // Neither the temporary nor a g.png may remain.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << signal;
  }
}

}  // namespace
