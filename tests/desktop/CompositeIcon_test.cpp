// Badges over the lower-left quarter, and alias icons, under a temporary desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TemporaryDesktop.h"
#include "zrkeel/CompositeIcon.h"
#include "tests/support/FailingAllocations.h"

namespace {

using namespace zrkeel::testing;
using namespace CompositeIcon;

TEST(CompositeIconLauncher, RunsUnderATemporaryDesktop) {
  // When a temporary desktop is already current, the child tests run directly, so starting another
  // one here would only nest them.
  if (!TemporaryDesktop::current().empty()) GTEST_SKIP() << "already under one";
  TemporaryDesktop desktop;
  EXPECT_TRUE(desktop.runTests("CompositeIconChild.*"));
}

constexpr CGRect kWhole{{0, 0}, {128, 128}};
// The origin is the lower-left corner and y grows upwards, so this quarter starts at {0, 0} and
// kUpperLeft at {0, 64}. Together with kRightHalf the two quarters cover the whole 128 by 128
// image without overlap.
constexpr CGRect kLowerLeft{{0, 0}, {64, 64}};
constexpr CGRect kRightHalf{{64, 0}, {64, 128}};
constexpr CGRect kUpperLeft{{0, 64}, {64, 64}};

class CompositeIconChild : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp early and keeps the test body from running, so no test uses an empty
    // root_ and writes to /work at the top of the file system.
    if (TemporaryDesktop::current().empty()) GTEST_SKIP() << "runs under a temporary desktop";
    root_ = TemporaryDesktop::current();
  }
  std::string work(const std::string& name) const { return root_ + "/work/" + name; }

  static IconRef systemIcon(OSType type) {
    IconRef icon;
    GetIconRef(kOnSystemDisk, kSystemIconsCreator, type, &icon);
    return icon;
  }

  // The base with the theme's PNG for the badge names drawn over its lower-left quarter.
  std::shared_ptr<NSImage> expectedComposite(const IconRef& base, const std::vector<std::string>& badgeNames) const {
    // The badge is painted on a copy, so the image made from the base icon is not itself drawn on.
    auto image = NSImage::initWithIconRef(base)->copy();
    const std::string badge = themePNGForNames(root_, badgeNames, 64);
    EXPECT_FALSE(badge.empty());
    image->lockFocus();
    // Source-over keeps the base visible wherever the badge is transparent. The 64-point badge
    // drawn at the origin fills just the lower-left quarter.
    scaledPNG(badge, 64)->drawAtPoint({0, 0}, CGRectZero, NSCompositingOperationSourceOver, 1.0);
    image->unlockFocus();
    return image;
  }

  // Whether the badge is over the lower-left quarter and the rest is the base.
  void expectBadged(const NSImage& composed, const IconRef& base, const std::vector<std::string>& badgeNames,
                    const std::string& what) const {
    auto plain = NSImage::initWithIconRef(base);
    EXPECT_EQ(meanDifference(composed, *plain, kRightHalf), 0) << what;
    EXPECT_EQ(meanDifference(composed, *plain, kUpperLeft), 0) << what;
    // Two limits work together here. A difference above 5 from the plain base proves that
    // something was drawn, and one below 1.5 from the expected composite proves that it was the
    // right badge, with room for small rendering differences. Outside the quarter no difference at
    // all is accepted.
    EXPECT_GT(meanDifference(composed, *plain, kLowerLeft), 5) << what << ": no badge";
    EXPECT_LT(meanDifference(composed, *expectedComposite(base, badgeNames), kLowerLeft), 1.5) << what;
  }

  std::string root_;
};

TEST_F(CompositeIconChild, EachBadgeIsLaidOverTheLowerLeftQuarter) {
  using Member = std::shared_ptr<NSImage> (*)(const IconRef&);
  struct Case {
    const char* what;
    Member member;
    std::vector<std::string> badgeNames;
  };
  const Case cases[] = {
      {"alias", composedIconWithAliasBadgeAndOriginalIcon, {"emblem-symbolic-link"}},
      {"locked", composedIconWithLockedBadgeAndOriginalIcon, {"emblem-readonly"}},
      {"shared", composedIconWithSharedBadgeAndOriginalIcon, {"emblem-shared"}},
      {"mounted", composedIconWithMountedBadgeAndOriginalIcon, {"drive-harddisk"}},
      {"caution", composedIconWithAlertCautionBadgeBadgeAndOriginalIcon, {"emblem-important", "dialog-warning"}},
      {"script", composedIconWithAppleScriptBadgeAndOriginalIcon, {"text-x-script"}},
  };
  // A folder and a document serve as bases, so the six badges are checked in twelve combinations.
  const IconRef bases[] = {systemIcon(kGenericFolderIcon), iconRefForPathExtension("pdf")};
  for (const IconRef& base : bases) {
    // Taken before any composing, to be compared again after all six badges have been laid over
    // this base.
    const std::vector<std::string> names = IconRefGetThemeNames(base);
    for (const Case& c : cases) {
      auto composed = c.member(base);
      ASSERT_NE(composed, nullptr) << c.what;
      EXPECT_EQ(composed->size(), (CGSize{128, 128}));
      expectBadged(*composed, base, c.badgeNames, std::string(c.what) + " over " + names.front());
    }
    EXPECT_EQ(IconRefGetThemeNames(base), names);  // the caller's reference is only read
  }
}

TEST_F(CompositeIconChild, CompositesOfAbsentIcons) {
  EXPECT_EQ(composedIconWithAliasBadgeAndOriginalIcon(nullptr), nullptr);
  // An absent base gives an absent result, but an absent badge gives the base unchanged.
  const IconRef folder = systemIcon(kGenericFolderIcon);
  EXPECT_EQ(meanDifference(*compositeIconWithOriginalIcon(folder, nullptr), *NSImage::initWithIconRef(folder), kWhole),
            0);
}

TEST_F(CompositeIconChild, AliasIconsOfMissingAndExistingItems) {
  std::ofstream(work("paper.pdf")) << "%PDF-1.4\n";
  std::ofstream(work("notes.iconless")) << "no icon for this type\n";
  std::filesystem::create_directories(work("photos"));
  std::filesystem::create_directory_symlink(work("photos"), work("photos-link"));
  // The last row below expects the generic document only because this type has no icon. If the
  // theme did supply one, that row would no longer exercise the fallback, so the test stops here.
  ASSERT_EQ(iconRefForPath(work("notes.iconless")), nullptr);  // the type's icons are nowhere

  struct Case {
    std::string path;
    IconRef base;
  };
  const Case cases[] = {
      {work("gone.pdf"), iconRefForPathExtension("pdf")},          // missing: by extension
      {work("gone"), systemIcon(kGenericDocumentIcon)},            // missing, no extension
      {work("paper.pdf"), iconRefForPath(work("paper.pdf"))},      // its own icon
      {work("photos-link"), iconRefForPath(work("photos"))},       // the folder it leads to
      {work("notes.iconless"), systemIcon(kGenericDocumentIcon)},  // no icon of its own
  };
  for (const Case& c : cases) {
    // A null base would leave nothing to compare with, so a failed lookup in the table ends the
    // test before expectBadged uses it.
    ASSERT_NE(c.base, nullptr) << c.path;
    auto alias = aliasIconWithPath(c.path);
    ASSERT_NE(alias, nullptr) << c.path;
    expectBadged(*alias, c.base, {"emblem-symbolic-link"}, c.path);
  }
  // The extension alone, with no path behind it, must give the same badged icon as the missing
  // gone.pdf above.
  expectBadged(*aliasIconWithPathExtension("pdf"), iconRefForPathExtension("pdf"), {"emblem-symbolic-link"}, "pdf");
}

TEST_F(CompositeIconChild, FileSystemReferencesAndIconReferencesForPaths) {
  std::ofstream(work("run-me")) << "#!/bin/sh\necho hi\n";
  FSRef ref = fileSystemRefForPath(work("run-me"));
  // An existing file gives a reference with a non-zero first byte, while a missing one gives a
  // reference whose bytes are all zero.
  EXPECT_NE(ref.hidden[0], 0);
  FSRef none = fileSystemRefForPath(work("missing"));
  for (std::uint8_t byte : none.hidden) ASSERT_EQ(byte, 0);
  EXPECT_EQ(iconRefForPath(work("missing")), nullptr);
  // The name run-me has no extension, so the script type has to come from the content, which
  // starts with #!.
  EXPECT_EQ(IconRefGetThemeNames(iconRefForPath(work("run-me"))).front(), "application-x-shellscript");
  // An empty extension still gives an icon, that of generic text, unlike a missing path, which
  // gives null.
  EXPECT_EQ(IconRefGetThemeNames(iconRefForPathExtension("")), std::vector<std::string>{"text-x-generic"});
}

// Without memory an icon cannot be composed: the answer is then absent, and so is an
// icon reference.
TEST_F(CompositeIconChild, RefusedMemoryGivesTheIconOrAbsent) {
  using namespace zrkeel::testing;
  std::ofstream(work("paper.pdf")) << "%PDF-1.4\n";
  // Built while memory is still available, so the makers need not assemble their paths while
  // allocations are being refused.
  const std::string paper = work("paper.pdf"), gone = work("gone.pdf"), pdf = "pdf";
  const IconRef folder = systemIcon(kGenericFolderIcon);
  const std::function<std::shared_ptr<NSImage>()> makers[] = {
      [&] { return composedIconWithLockedBadgeAndOriginalIcon(folder); },
      [&] { return aliasIconWithPath(paper); },
      [&] { return aliasIconWithPath(gone); },
      [&] { return aliasIconWithPathExtension(pdf); },
  };
  for (std::size_t i = 0; i < std::size(makers); ++i) {
    SCOPED_TRACE(i);
    // A count of zero would mean that no allocation was refused and the maker was never put to the
    // test.
    EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(makers[i], sameImage, isAbsent), 0u);
  }
  auto sameIcon = [](const IconRef& a, const IconRef& b) {
    // Fetching the theme names builds vectors of strings. Allowing allocations for this scope
    // keeps the comparison from failing for want of memory, which would be mistaken for a fault of
    // the lookup.
    AllocationsAllowed bookkeeping;
    // The null checks come first so that an absent answer counts as different and is left to
    // isAbsent, without asking for its names.
    return a && b && IconRefGetThemeNames(a) == IconRefGetThemeNames(b);
  };
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([&] { return iconRefForPath(paper); }, sameIcon, isAbsent), 0u);
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([&] { return iconRefForPathExtension(pdf); }, sameIcon, isAbsent),
            0u);
}

}  // namespace
