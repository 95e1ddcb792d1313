// The decision order of the file and folder icons, under a temporary desktop where pdf
// files have a default application and zip files none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "tests/support/TemporaryDesktop.h"
#include "zrkeel/Icons.h"
#include "tests/support/FailingAllocations.h"

namespace {

using namespace zrkeel::testing;

TEST(IconsLauncher, RunsUnderATemporaryDesktop) {
  if (!TemporaryDesktop::current().empty()) GTEST_SKIP() << "already under one";
  TemporaryDesktop desktop;
  EXPECT_TRUE(desktop.runTests("IconsChild.*"));
}

// A few bytes of a PNG file: content that GIO sniffs as an image whatever the name.
const std::string kPNGBytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

class IconsChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TemporaryDesktop::current().empty()) GTEST_SKIP() << "runs under a temporary desktop";
    // Paths are given as written, some relative to the work folder.
    work_ = TemporaryDesktop::current() + "/work";
    // Everything below uses relative names, so a failed change of folder must stop the set-up
    // before files are created somewhere else.
    ASSERT_EQ(chdir(work_.c_str()), 0);
    std::filesystem::create_directories("sub");
    std::filesystem::create_directories("photos");
    for (const char* name : {"picture", ".DS_Store", "sub/.DS_Store"}) std::ofstream(name) << kPNGBytes;
    std::ofstream("paper.pdf") << "%PDF-1.4\n";
    // SetUp runs before each test, so the link may already be there. is_symlink looks at the link
    // itself; exists would follow it to the missing target, answer false, and let create_symlink
    // throw on the second run.
    if (!std::filesystem::is_symlink("dangling.pdf")) std::filesystem::create_symlink("nowhere", "dangling.pdf");
  }

  enum class Expected { ownIcon, extensionIcon, genericDocument, genericFolder };

  // Asks the shared workspace directly for the icon of the given kind, without any decision about
  // which kind applies. The tests compare this with what Icons decided.
  std::shared_ptr<NSImage> expected(Expected kind, const std::string& path) const {
    auto workspace = NSWorkspace::sharedWorkspace();
    switch (kind) {
      case Expected::ownIcon: return workspace->iconForFile(path);
      case Expected::extensionIcon: return workspace->iconForFileType(NSString(path).pathExtension().UTF8String());
      case Expected::genericDocument: return workspace->iconForFileType("'docu'");
      case Expected::genericFolder: return workspace->iconForFileType("'fldr'");
    }
    return nullptr;
  }

  static double difference(const NSImage& a, const NSImage& b) { return meanDifference(a, b, {{0, 0}, {128, 128}}); }

  std::string work_;
};

// The other tests recognise a decision by a pixel difference of 0, which proves something only if
// the candidate icons look different. This checks the six pairs of the four.
TEST_F(IconsChild, TheIconsToTellApartDiffer) {
  auto workspace = NSWorkspace::sharedWorkspace();
  const std::shared_ptr<NSImage> icons[] = {workspace->iconForFile("picture"), workspace->iconForFileType("pdf"),
                                            workspace->iconForFileType("'docu'"), workspace->iconForFileType("'fldr'")};
  for (std::size_t i = 0; i < std::size(icons); ++i) {
    for (std::size_t j = i + 1; j < std::size(icons); ++j) EXPECT_GT(difference(*icons[i], *icons[j]), 5) << i << j;
  }
}

TEST_F(IconsChild, FileIconsFollowTheDecisionOrder) {
  struct Case {
    std::string path;
    bool local;
    Expected icon;
  };
  // The .DS_Store rows show that the exception goes by the path as written. The bare name and the
  // one under work_ are the same file, yet only the bare name is refused its own icon.
  const Case cases[] = {
      {"picture", true, Expected::ownIcon},
      {"picture", false, Expected::genericDocument},  // not local: the disk is not looked at
      {"paper.pdf", false, Expected::extensionIcon},
      {"missing.pdf", true, Expected::extensionIcon},  // local but missing: as if not local
      {"dangling.pdf", true, Expected::extensionIcon},  // a link to nothing is missing too
      {"missing.zip", true, Expected::genericDocument},
      {"missing.ZZQX", false, Expected::genericDocument},
      {"missing", true, Expected::genericDocument},
      {".DS_Store", true, Expected::genericDocument},  // by its extension, which no application opens
      {"sub/.DS_Store", true, Expected::ownIcon},
      {work_ + "/.DS_Store", true, Expected::ownIcon},
  };
  auto workspace = NSWorkspace::sharedWorkspace();
  for (const Case& c : cases) {
    auto icon = Icons::fileIconForPath(workspace, c.path, c.local);
    ASSERT_NE(icon, nullptr) << c.path;
    EXPECT_EQ(icon->size(), (CGSize{128, 128}));
    // The row's local flag goes into the message because some paths, such as picture, appear both
    // ways with different expected icons.
    EXPECT_EQ(difference(*icon, *expected(c.icon, c.path)), 0) << c.path << (c.local ? " local" : " not local");
  }
}

TEST_F(IconsChild, FolderIconsFollowTheDecisionOrder) {
  struct Case {
    std::string path;
    bool local;
    Expected icon;
  };
  // The missing.pdf row shows that the extension decides for a missing folder too, so a folder
  // request can be answered with a document's icon.
  const Case cases[] = {
      {"photos", true, Expected::ownIcon},
      {"photos", false, Expected::genericFolder},
      {".DS_Store", true, Expected::ownIcon},  // no exception for folders
      {"missing.pdf", true, Expected::extensionIcon},
      {"Archive.zip", false, Expected::genericFolder},
      {"gone", false, Expected::genericFolder},
  };
  for (const Case& c : cases) {
    // No workspace is passed here, yet the answers must equal those of the shared one that
    // expected asks.
    auto icon = Icons::folderIconForPath(nullptr, c.path, c.local);
    ASSERT_NE(icon, nullptr) << c.path;
    EXPECT_EQ(difference(*icon, *expected(c.icon, c.path)), 0) << c.path << (c.local ? " local" : " not local");
  }
}

TEST_F(IconsChild, ARepeatedIconIsANewImageOfItsOwn) {
  auto workspace = NSWorkspace::sharedWorkspace();
  auto first = Icons::fileIconForPath(workspace, "paper.pdf", true);
  // Kept as the reference, since the image handed out is painted over and resized next.
  auto untouched = first->copy();
  first->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  // The copy operation replaces every pixel, alpha included, so a shared image would show up in
  // the comparison even where the icon is transparent.
  NSRectFillUsingOperation({{0, 0}, {128, 128}}, NSCompositingOperationCopy);
  first->unlockFocus();
  first->setSize({16, 16});

  auto again = Icons::fileIconForPath(workspace, "paper.pdf", true);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->size(), (CGSize{128, 128}));
  EXPECT_EQ(difference(*again, *untouched), 0);
  // A third request must be clean as well, not only the first one after the change.
  EXPECT_EQ(difference(*Icons::fileIconForPath(workspace, "paper.pdf", true), *untouched), 0);
}

TEST_F(IconsChild, ThreadsAskingAtOnceGetTheSameAnswers) {
  // Odd numbers get the .pdf extension and even ones none. The function below may take the
  // extension from i rather than from i % 40 because 40 is even: 43 gives many-3.pdf, a file made
  // here.
  for (int i = 0; i < 40; ++i) std::ofstream("many-" + std::to_string(i) + (i % 2 ? ".pdf" : "")) << kPNGBytes;
  auto ask = [](int i) {
    return Icons::fileIconForPath(nullptr, "many-" + std::to_string(i % 40) + (i % 2 ? ".pdf" : ""), true);
  };
  // Sized before the threads start, so the vector never grows while they write.
  std::vector<std::shared_ptr<NSImage>> answers(160);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Thread t fills slots t, t + 8, t + 16 and so on, twenty each. No two threads write the
      // same slot, so the answers need no lock, and they are read only after the joins.
      for (int i = t; i < 160; i += 8) answers[i] = ask(i);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 160; ++i) {
    ASSERT_NE(answers[i], nullptr);
    // Asked again on this thread alone, the same request must give the same pixels as the answer
    // obtained among the others.
    EXPECT_EQ(difference(*answers[i], *ask(i)), 0) << i;
  }
}

// Without memory an icon cannot be decided: the answer is then absent and nothing is
// kept for the path, so a later request with memory decides it anew.
TEST_F(IconsChild, RefusedMemoryGivesTheIconOrAbsentAndKeepsNothing) {
  using namespace zrkeel::testing;
  // Fetched before any refusal, so that obtaining the workspace is not part of what is tested.
  auto workspace = NSWorkspace::sharedWorkspace();
  int calls = 0;
  std::string path;
  auto fresh = [&](const char* stem) {
    // Joining the path may itself need memory. The allowance ends with this function, so the icon
    // request that follows runs under the refusal.
    AllocationsAllowed bookkeeping;
    path = stem + std::to_string(++calls) + ".pdf";  // never asked before: decided anew
  };
  // Each attempt uses a new name, such as missing-1.pdf and then missing-2.pdf, because an answer
  // kept for an earlier path could hide the allocations. The extension stays the same and none of
  // the files exist, so the images can still be compared with one another.
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                [&] {
                  fresh("missing-");
                  return Icons::fileIconForPath(workspace, path, true);
                },
                sameImage, isAbsent),
            0u);
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                [&] {
                  fresh("folder-");
                  // Not local, so this pass covers the folder decision made without looking at the
                  // disk.
                  return Icons::folderIconForPath(workspace, path, false);
                },
                sameImage, isAbsent),
            0u);
}

}  // namespace
