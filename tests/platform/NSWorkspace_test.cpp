// Workspace icons and default applications under a temporary desktop.
#include <gtest/gtest.h>

#include <fstream>

#include "zrkeel/platform/appkit/NSWorkspace.h"
#include "zrkeel/platform/appkit/NSHFSFileTypes.h"
#include "zrkeel/platform/iconservices/IconServices.h"
#include "tests/support/TemporaryDesktop.h"

namespace {

using namespace zrkeel::testing;

// Starts the NSWorkspaceChild tests under a desktop of their own. Inside that desktop it skips
// itself, so a run there does not launch another.
TEST(NSWorkspaceLauncher, RunsUnderATemporaryDesktop) {
  if (!TemporaryDesktop::current().empty()) GTEST_SKIP() << "already under one";
  TemporaryDesktop desktop;
  EXPECT_TRUE(desktop.runTests("NSWorkspaceChild.*"));
}

// Tests that need the temporary desktop. Without one SetUp skips them before their bodies run, so
// in a plain run they count only through the launcher test above.
class NSWorkspaceChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TemporaryDesktop::current().empty()) GTEST_SKIP() << "runs under a temporary desktop";
  }
  // Fetches the expected icon through GetIconRef, so that the workspace's answers are not compared
  // only with each other.
  static std::shared_ptr<NSImage> systemIcon(OSType type) {
    IconRef icon;
    GetIconRef(kOnSystemDisk, kSystemIconsCreator, type, &icon);
    return NSImage::initWithIconRef(icon);
  }
  // Allows no tolerance: the mean difference over the 128 by 128 square must be exactly 0.
  static bool same(const NSImage& a, const NSImage& b) { return meanDifference(a, b, {{0, 0}, {128, 128}}) == 0; }
};

TEST(NSHFSFileTypesTest, CodesAreWrittenInSingleQuotes) {
  EXPECT_EQ(NSFileTypeForHFSTypeCode(FourCharCodeFromText("docu")), "'docu'");
  EXPECT_EQ(NSHFSTypeCodeFromFileType("'fldr'"), FourCharCodeFromText("fldr"));
  // Unquoted, unclosed, three characters long, empty, or an extension: each gives 0, which stands
  // for no code.
  for (const char* text : {"fldr", "'fldr", "'fld'", "''", "pdf"}) {
    EXPECT_EQ(NSHFSTypeCodeFromFileType(text), 0u) << text;
  }
}

TEST_F(NSWorkspaceChild, FileTypesAreCodesContentTypesOrExtensions) {
  auto workspace = NSWorkspace::sharedWorkspace();
  auto folder = systemIcon(kGenericFolderIcon), document = systemIcon(kGenericDocumentIcon);
  EXPECT_TRUE(same(*workspace->iconForFileType("'fldr'"), *folder));
  EXPECT_TRUE(same(*workspace->iconForFileType("'docu'"), *document));
  EXPECT_TRUE(same(*workspace->iconForFileType("application/pdf"), *workspace->iconForFileType("pdf")));
  // Without this the line above would also pass if both lookups fell back to the generic document.
  EXPECT_FALSE(same(*workspace->iconForFileType("pdf"), *document));
  // Nothing to go by: the generic document icon, never absent.
  EXPECT_TRUE(same(*workspace->iconForFileType(""), *document));
  // Correctly quoted, but a code with no icon to its name.
  EXPECT_TRUE(same(*workspace->iconForFileType("'zzzz'"), *document));
  EXPECT_EQ(workspace->iconForFileType("")->size(), (CGSize{128, 128}));
}

TEST_F(NSWorkspaceChild, FilesGetTheIconOfTheirContentTypeAndMissingOnesTheGenericDocument) {
  auto workspace = NSWorkspace::sharedWorkspace();
  const std::string root = TemporaryDesktop::current();
  // The extension does not count when the file is absent, though "pdf" alone has an icon of its
  // own.
  EXPECT_TRUE(same(*workspace->iconForFile(root + "/work/missing.pdf"), *systemIcon(kGenericDocumentIcon)));
  EXPECT_TRUE(same(*workspace->iconForFile(root + "/work"), *workspace->iconForFileType("inode/directory")));
  // The unnamed stream closes at the end of the statement, so the content is written before the
  // icon is asked for.
  std::ofstream(root + "/work/paper.pdf") << "%PDF-1.4\n";
  EXPECT_TRUE(same(*workspace->iconForFile(root + "/work/paper.pdf"), *workspace->iconForFileType("pdf")));
}

TEST_F(NSWorkspaceChild, DefaultApplicationsComeFromTheDesktopsSettings) {
  auto workspace = NSWorkspace::sharedWorkspace();
  auto viewer = workspace->URLForApplicationToOpenContentType("application/pdf");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->path(), TemporaryDesktop::current() + "/data/applications/zrkeel-test-viewer.desktop");
  // With no application to offer the answer is null, so callers must check before using the URL.
  EXPECT_EQ(workspace->URLForApplicationToOpenContentType("application/zip"), nullptr);
  EXPECT_EQ(workspace->URLForApplicationToOpenContentType(""), nullptr);
}

}  // namespace
