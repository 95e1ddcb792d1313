// Icon services over the icon theme of a temporary desktop, checked against gio info.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/appkit/NSWorkspace.h"
#include "zrkeel/platform/iconservices/FSRef.h"
#include "zrkeel/platform/iconservices/IconServices.h"
#include "tests/support/PNGFiles.h"
#include "tests/support/TemporaryDesktop.h"

namespace {

using namespace zrkeel::testing;
namespace fs = std::filesystem;

// The launcher and the child tests skip on opposite conditions: this one when a temporary desktop
// is already current, the children when none is. A plain run of the whole binary therefore reaches
// the children's bodies through runTests, and the run inside does not start another desktop.
TEST(IconServicesLauncher, RunsUnderATemporaryDesktop) {
  if (!TemporaryDesktop::current().empty()) GTEST_SKIP() << "already under one";
  TemporaryDesktop desktop;
  EXPECT_TRUE(desktop.runTests("IconServicesChild.*"));
}

class IconServicesChild : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the bodies can rely on root() being a
  // real desktop.
  void SetUp() override {
    if (TemporaryDesktop::current().empty()) GTEST_SKIP() << "runs under a temporary desktop";
  }
  std::string root() const { return TemporaryDesktop::current(); }
  std::string work(const std::string& name) const { return root() + "/work/" + name; }
  void writeFile(const std::string& path, const std::string& content) const { std::ofstream(path) << content; }

  // This uses EXPECT because the ASSERT macros return without a value and do not compile in a
  // function that returns one. After a failure the caller gets whatever is in the record, which
  // starts zeroed.
  static FSRef refFor(const std::string& path) {
    FSRef ref{};
    EXPECT_TRUE(CFURLGetFSRef(NSURL::fileURLWithPath(path), &ref)) << path;
    return ref;
  }
  static IconRef iconForFile(const std::string& path) {
    FSRef ref = refFor(path);
    IconRef icon;
    // The label starts at a value other than the expected 0, so the check below proves that the
    // call wrote it.
    SInt16 label = 7;
    EXPECT_EQ(GetIconRefFromFileInfo(&ref, 0, nullptr, kFSCatInfoNone, nullptr, 0, &icon, &label), noErr) << path;
    EXPECT_EQ(label, 0);
    return icon;
  }
  // The icon names gio info reports for the item, in its order.
  static std::vector<std::string> gioIconNames(const std::string& path) {
    ToolResult r = runProgram("gio", {"info", "-a", "standard::icon", path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> names;
    // A line such as "standard::icon: text-plain, text-x-generic" is cut after the key and split
    // at the commas, giving "text-plain" and "text-x-generic" once the leading blanks are dropped.
    // Lines without the key are passed over.
    for (std::string line; std::getline(lines, line);) {
      const std::string key = "standard::icon: ";
      const std::size_t at = line.find(key);
      if (at == std::string::npos) continue;
      std::istringstream items(line.substr(at + key.size()));
      for (std::string name; std::getline(items, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
    }
    return names;
  }
};

TEST_F(IconServicesChild, SystemIconsAreTheirThemeIcons) {
  struct Case {
    // Four characters and the terminating null.
    char code[5];
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"docu", {"text-x-generic"}},       {"fldr", {"folder"}},
      {"scrp", {"text-x-script"}},        {"lbdg", {"emblem-readonly"}},
      {"mbdg", {"drive-harddisk"}},       {"sbdg", {"emblem-shared"}},
      {"abdg", {"emblem-symbolic-link"}}, {"cbdg", {"emblem-important", "dialog-warning"}},
  };
  // The whole list of names is compared, so both the names and their order matter, as in the
  // caution badge's two entries.
  for (const Case& c : cases) {
    const OSType code = FourCharCodeFromText(c.code);
    IconRef icon;
    EXPECT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, code, &icon), noErr) << c.code;
    EXPECT_EQ(IconRefGetThemeNames(icon), c.names) << c.code;
  }
  // The first character lands in the highest byte: d, o, c and u are 0x64, 0x6F, 0x63 and 0x75.
  EXPECT_EQ(FourCharCodeFromText("docu"), 0x646F6375u);

  IconRef icon;
  // The icon is filled in first so that the null check after the next call shows that a failed
  // lookup clears the result instead of leaving the earlier icon in it.
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericDocumentIcon, &icon), noErr);
  // From here on one argument at a time is wrong: the volume, then the creator, then the icon
  // code. They share one error, so a caller cannot tell from it which argument was refused.
  EXPECT_EQ(GetIconRef(0, kSystemIconsCreator, kGenericDocumentIcon, &icon), noSuchIconErr);
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(GetIconRef(kOnSystemDisk, FourCharCodeFromText("ttxt"), kGenericDocumentIcon, &icon), noSuchIconErr);
  EXPECT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCharCodeFromText("zzzz"), &icon), noSuchIconErr);
}

TEST_F(IconServicesChild, ImagesAreDrawnFromTheBestSizeTheThemeHas) {
  // The test theme's document icon is an SVG beside a 16-pixel PNG: rendered at 128
  // pixels its square has sharp edges 16 pixels in, where a scaled-up PNG would be
  // green and blurred.
  IconRef document;
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericDocumentIcon, &document), noErr);
  auto image = NSImage::initWithIconRef(document);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{128, 128}));
  EXPECT_EQ(image->pixelsWide(), 128);
  EXPECT_TRUE(pixelIs(*image, {64, 64}, kRed, 0));
  // Coordinates ending in .5 are pixel centres. The square covers 16 to 112, so 16.5 and 111.5 are
  // the first and last pixels inside it and 15.5 and 112.5 the nearest ones outside. The tolerance
  // of 0 leaves no room for a blurred edge.
  EXPECT_TRUE(pixelIs(*image, {16.5, 64}, kRed, 0));
  EXPECT_TRUE(pixelIs(*image, {15.5, 64}, kClear, 0));
  EXPECT_TRUE(pixelIs(*image, {111.5, 111.5}, kRed, 0));
  EXPECT_TRUE(pixelIs(*image, {112.5, 112.5}, kClear, 0));

  // Adwaita's folder comes in 48 and 512 pixels: the 512 one drawn smaller.
  IconRef folder;
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericFolderIcon, &folder), noErr);
  const std::string large = themePNGForNames(root(), {"folder"}, 128);
  // Makes sure that the reference picture is the large file before anything is compared with it;
  // otherwise the comparison would not show which size was drawn.
  ASSERT_NE(large.find("512x512"), std::string::npos) << large;
  EXPECT_LT(meanDifference(*NSImage::initWithIconRef(folder), *scaledPNG(large, 128), {{0, 0}, {128, 128}}), 1.0);
  // The counterpart of the check above: the same image must differ from the file picked for size
  // 1, enlarged to 128. Without it, a limit of 1.0 too loose to tell the two files apart would go
  // unnoticed.
  EXPECT_GT(meanDifference(*NSImage::initWithIconRef(folder),
                           *scaledPNG(themePNGForNames(root(), {"folder"}, 1), 128), {{0, 0}, {128, 128}}),
            1.0);

  EXPECT_EQ(NSImage::initWithIconRef(nullptr), nullptr);
}

TEST_F(IconServicesChild, FileIconsAreTheOnesGioInfoReports) {
  std::filesystem::create_directories(work("photos"));
  // The link is looked up by its own path, and its icon has to match what gio reports for that
  // path.
  std::filesystem::create_directory_symlink(work("photos"), work("photos-link"));
  // The first two files have no extension, so their type has to come from the content: the
  // interpreter line of a script and the header of a PDF.
  writeFile(work("install"), "#!/bin/sh\necho hello\n");
  writeFile(work("report"), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< >>\nendobj\n");
  writeFile(work("notes.txt"), "plain words\n");
  writeFile(work("paper.pdf"), "%PDF-1.4\n");
  struct Case {
    const char* name;
    // The test theme's text-x-generic, first in lookup order for text files, is an SVG
    // (checked above), so only the others are compared with the theme's PNG.
    bool comparePixels;
  };
  const Case cases[] = {{"install", false},  {"report", true}, {"notes.txt", false},
                        {"paper.pdf", true}, {"photos", true}, {"photos-link", true}};
  for (const Case& c : cases) {
    const std::string path = work(c.name);
    const std::vector<std::string> names = gioIconNames(path);
    // An empty list from gio would make the comparison of names meaningless, so it ends the test
    // here.
    ASSERT_FALSE(names.empty()) << c.name;
    IconRef icon = iconForFile(path);
    EXPECT_EQ(IconRefGetThemeNames(icon), names) << c.name;
    if (!c.comparePixels) continue;
    // The reference comes from gio's names, not from the icon's own, so the picture is checked
    // independently of the names the icon holds.
    const std::string file = themePNGForNames(root(), names, 128);
    ASSERT_FALSE(file.empty()) << c.name;
    EXPECT_LT(meanDifference(*NSImage::initWithIconRef(icon), *scaledPNG(file, 128), {{0, 0}, {128, 128}}), 1.0)
        << c.name << " against " << file;
  }
}

TEST_F(IconServicesChild, TypeIconsAreThoseOfTheExtensionsContentType) {
  writeFile(work("sample.pdf"), "%PDF-1.4\n");
  // The length is given because the content starts with a zero byte, at which a plain C string
  // would end.
  writeFile(work("sample.zzqx"), std::string("\x00\x01\x02\xFF", 4));
  struct Case {
    std::string extension;
    std::string sameAsFile;
  };
  // One extension has a known type and the other is made up. For both, the answer has to equal
  // what gio reports for a real file with that extension.
  const Case cases[] = {{"pdf", "sample.pdf"}, {"zzqx", "sample.zzqx"}};
  for (const Case& c : cases) {
    IconRef icon;
    EXPECT_EQ(GetIconRefFromTypeInfo(kSystemIconsCreator, 0, c.extension, std::nullopt, 0, &icon), noErr);
    EXPECT_EQ(IconRefGetThemeNames(icon), gioIconNames(work(c.sameAsFile))) << c.extension;
  }
  IconRef icon;
  // The MIME type alone is enough. Just the first name is checked, the most specific one, and not
  // the generic names that may follow it.
  EXPECT_EQ(GetIconRefFromTypeInfo(kSystemIconsCreator, 0, std::nullopt, "image/png", 0, &icon), noErr);
  EXPECT_EQ(IconRefGetThemeNames(icon).front(), "image-png");
  // An extension that is present but empty is accepted and gives the generic document, not an
  // error.
  EXPECT_EQ(GetIconRefFromTypeInfo(kSystemIconsCreator, 0, "", std::nullopt, 0, &icon), noErr);
  EXPECT_EQ(IconRefGetThemeNames(icon), std::vector<std::string>{"text-x-generic"});
  // With neither extension nor MIME type, the file type decides, here the folder's code.
  EXPECT_EQ(GetIconRefFromTypeInfo(kSystemIconsCreator, kGenericFolderIcon, std::nullopt, std::nullopt, 0, &icon),
            noErr);
  EXPECT_EQ(IconRefGetThemeNames(icon), std::vector<std::string>{"folder"});
}

TEST_F(IconServicesChild, FileReferencesNameTheItemTheyWereMadeFor) {
  // Keeps the record at a fixed size; a field added to it without shrinking another part breaks
  // the build here.
  static_assert(sizeof(FSRef) == 80);
  const std::string path = work("kept.txt");
  writeFile(path, "one\n");
  FSRef ref = refFor(path);
  IconRef icon;
  EXPECT_EQ(GetIconRefFromFileInfo(&ref, 0, nullptr, kFSCatInfoNone, nullptr, 0, &icon, nullptr), noErr);
  EXPECT_NE(icon, nullptr);

  // Another item put in its place is not the one the record names.
  writeFile(work("other.txt"), "two\n");
  // The new file was created while the old one still existed, so the two cannot share an inode
  // number. The path stays the same and is readable, which shows that the record identifies the
  // item and not just its path.
  std::filesystem::rename(work("other.txt"), path);
  EXPECT_EQ(GetIconRefFromFileInfo(&ref, 0, nullptr, kFSCatInfoNone, nullptr, 0, &icon, nullptr), fnfErr);
  EXPECT_EQ(icon, nullptr);

  FSRef untouched{};
  // A marker to show that a failed conversion leaves the caller's record as it was, both for a
  // missing file and for a null URL.
  untouched.hidden[0] = 42;
  EXPECT_FALSE(CFURLGetFSRef(NSURL::fileURLWithPath(work("missing")), &untouched));
  EXPECT_FALSE(CFURLGetFSRef(nullptr, &untouched));
  EXPECT_EQ(untouched.hidden[0], 42);
  // A record that was never filled in is reported as a file not found.
  FSRef zero{};
  EXPECT_EQ(GetIconRefFromFileInfo(&zero, 0, nullptr, kFSCatInfoNone, nullptr, 0, &icon, nullptr), fnfErr);
}

TEST_F(IconServicesChild, CompositesNeedBothIcons) {
  IconRef document, badge, composite;
  GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericDocumentIcon, &document);
  GetIconRef(kOnSystemDisk, kSystemIconsCreator, kAliasBadgeIcon, &badge);
  EXPECT_EQ(CompositeIconRef(document, nullptr, &composite), paramErr);
  EXPECT_EQ(CompositeIconRef(nullptr, badge, &composite), paramErr);
  // Checked after both failures: neither may leave a half-made icon behind.
  EXPECT_EQ(composite, nullptr);
  EXPECT_EQ(CompositeIconRef(document, badge, &composite), noErr);
  // The names are those of the background alone; the badge adds none, so names cannot tell a
  // composite from its plain background.
  EXPECT_EQ(IconRefGetThemeNames(composite), IconRefGetThemeNames(document));
}

// SVG documents of a red square with the given prologue, attributes of the root, and
// content after the square.
std::string redSquareSvg(const std::string& prologue, const std::string& attributes, const std::string& content) {
  // The prologue stands before the root element, where a document type with entities has to be.
  // The xlink prefix is declared for the references that usedSquares writes, which would otherwise
  // have an unbound prefix.
  return prologue + "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
         attributes + "><rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#ff0000\"/>" + content + "</svg>\n";
}

// A group drawing a red square fan^levels times through <use> elements, each level
// using the one below fan times.
std::string usedSquares(int levels, int fan) {
  // Elements inside defs are not drawn themselves, so what appears comes from the single use
  // element at the end. With 2 levels and a fan of 3, l1 draws l0 three times and l2 draws l1
  // three times: 9 squares from 6 inner references. The text grows with levels times fan, the
  // drawing with fan to the power of levels.
  std::string svg = "<defs><rect id=\"l0\" width=\"1\" height=\"1\" fill=\"#ff0000\"/>";
  for (int level = 1; level <= levels; ++level) {
    svg += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < fan; ++i) svg += "<use xlink:href=\"#l" + std::to_string(level - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href=\"#l" + std::to_string(levels) + "\"/>";
}

// A theme file that cannot be drawn, under a name the test theme holds ahead of the
// name Adwaita has a picture for (the first name of the MIME type's icon names).
struct UnusableFile {
  // Selects the content in unusableContent, by exact text, and labels failures. A row marked png
  // does not go through that function.
  const char* kind;
  const char* mimeType;
  const char* name;      // in the test theme, whose index lists its folder first
  const char* fallback;  // Adwaita's
  bool png;
};

// Where name and fallback are the same, both themes have a picture under one name and just the
// theme changes. In the other rows the search also has to move on to a more general name.
const UnusableFile kUnusableFiles[] = {
    {"truncated", "image/png", "image-png", "image-x-generic", false},
    {"garbage", "audio/mpeg", "audio-mpeg", "audio-x-generic", false},
    {"empty", "font/ttf", "font-ttf", "font-x-generic", false},
    {"NaN view box", "text/html", "text-html", "text-html", false},
    {"entity bomb", "application/zip", "application-zip", "package-x-generic", false},
    {"not an SVG document", "application/x-addon", "application-x-addon", "application-x-addon", false},
    {"10^7 uses", "application/x-executable", "application-x-executable", "application-x-executable", false},
    {"262,144 uses", "application/x-sharedlib", "application-x-sharedlib", "application-x-sharedlib", false},
    {"kernel librsvg aborts on", "application/x-firmware", "application-x-firmware", "application-x-firmware", false},
    {"PNG of 4096 x 4096 pixels", "application/x-cd-image", "application-x-cd-image", "application-x-generic", true},
};

std::string unusableContent(const std::string& kind) {
  const std::string square = redSquareSvg("", "width=\"16\" height=\"16\" viewBox=\"0 0 16 16\"", "");
  // Sixty bytes end inside the root's second namespace attribute, so the root tag is never closed.
  if (kind == "truncated") return square.substr(0, 60);
  if (kind == "garbage") {
    static constexpr char kGarbage[] = "\x8f\x02\x00 not a picture \xff\xfe";
    // The bytes contain a zero, so the length comes from the array, less the terminator the
    // compiler adds.
    return std::string(kGarbage, sizeof kGarbage - 1);
  }
  if (kind == "empty") return "";
  if (kind == "NaN view box") return redSquareSvg("", "width=\"16\" height=\"16\" viewBox=\"0 0 NaN NaN\"", "");
  if (kind == "entity bomb") {
    // Each entity from b to j refers to the one before it ten times: b is 10 copies of a, c is
    // 100, and j, nine steps up, is 10^9. The text element refers to j, so a parser that expands
    // entities would have to produce them all from a very short file.
    std::string entities = "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c) {
      entities += std::string("<!ENTITY ") + c + " \"";
      for (int i = 0; i < 10; ++i) entities += std::string("&") + static_cast<char>(c - 1) + ";";
      entities += "\">";
    }
    return redSquareSvg("<?xml version=\"1.0\"?><!DOCTYPE svg [" + entities + "]>", "width=\"16\" height=\"16\"",
                        "<text>&j;</text>");
  }
  if (kind == "not an SVG document") return "<html><body>a page, not a picture</body></html>\n";
  // Seven levels of ten make 10^7 squares from 70 inner references; the next kind makes 8^6 =
  // 262,144 from 48.
  if (kind == "10^7 uses") return redSquareSvg("", "width=\"16\" height=\"16\"", usedSquares(7, 10));
  // Few enough for librsvg's own limit (500,000 references): it draws them, for seconds.
  if (kind == "262,144 uses") return redSquareSvg("", "width=\"16\" height=\"16\"", usedSquares(6, 8));
  if (kind == "kernel librsvg aborts on") {
    std::string kernel;
    // The matrix needs as many values as its order says, 401 times 1, so the loop writes 401 of
    // them. The filter is applied to a rectangle because one that nothing refers to would not be
    // run.
    for (int i = 0; i < 401; ++i) kernel += "1 ";
    return redSquareSvg("", "width=\"16\" height=\"16\"",
                        "<filter id=\"f\"><feConvolveMatrix order=\"401 1\" kernelMatrix=\"" + kernel +
                            "\"/></filter><rect width=\"16\" height=\"16\" filter=\"url(#f)\"/>");
  }
  return "";
}

// The test theme with a file that cannot be drawn for each of the kinds above, and its
// generic document's SVG (drawn red) replaced by garbage beside its 16-pixel PNG (green).
TEST(IconFallbackLauncher, RunsUnderADesktopWithUnusableThemeFiles) {
  if (!TemporaryDesktop::current().empty()) GTEST_SKIP() << "already under one";
  TemporaryDesktop desktop;
  // The files have to be in place before runTests starts the child tests. They go into this
  // launcher's own desktop, so the red document icon that the other suite checks is not affected.
  const fs::path theme = fs::path(desktop.root()) / "data/icons/ZRKeelTest";
  for (const UnusableFile& file : kUnusableFiles) {
    if (file.png) {
      // The picture sits in the folder for 16-pixel icons but is 4096 pixels a side, so its place
      // in the theme says nothing of its real size.
      writeBlackPNG((theme / "16x16/mimetypes" / (std::string(file.name) + ".png")).string(), 4096, 4096);
    } else {
      std::ofstream(theme / "scalable/mimetypes" / (std::string(file.name) + ".svg"), std::ios::binary)
          << unusableContent(file.kind);
    }
  }
  std::ofstream(theme / "scalable/mimetypes/text-x-generic.svg") << "<svg";
  EXPECT_TRUE(desktop.runTests("IconFallbackChild.*"));
}

// A suite name of its own lets the launcher's filter pick these tests alone. The skip in SetUp and
// the helpers are inherited; the tests of the parent suite are not.
class IconFallbackChild : public IconServicesChild {};

TEST_F(IconFallbackChild, UnusableFilesGiveWayToTheNextTheme) {
  for (const UnusableFile& file : kUnusableFiles) {
    IconRef icon;
    ASSERT_EQ(GetIconRefFromTypeInfo(kSystemIconsCreator, 0, std::nullopt, std::string(file.mimeType), 0, &icon), noErr)
        << file.kind;
    const std::vector<std::string> names = IconRefGetThemeNames(icon);
    // Shows that the unusable file's name is among those the icon looks for. Without this the
    // fallback picture could appear simply because the bad file was never a candidate.
    ASSERT_NE(std::find(names.begin(), names.end(), file.name), names.end()) << file.kind;
    const std::string expected = themePNGForNames(root(), {file.fallback}, 128);
    // The reference itself must come from the other theme, or the comparison below would prove
    // nothing about giving way.
    ASSERT_NE(expected.find("Adwaita"), std::string::npos) << file.kind << ": " << expected;
    EXPECT_LT(meanDifference(*NSImage::initWithIconRef(icon), *scaledPNG(expected, 128), {{0, 0}, {128, 128}}), 1.0)
        << file.kind << " should give way to " << expected;
  }
}

TEST_F(IconFallbackChild, AnUnusableFileGivesWayToTheSameThemesOtherFiles) {
  // The generic document's SVG is garbage: its 16-pixel green PNG, drawn larger.
  IconRef document;
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericDocumentIcon, &document), noErr);
  auto image = NSImage::initWithIconRef(document);
  EXPECT_TRUE(pixelIs(*image, {64, 64}, kGreen, 2));
  // Near the corner the usual red drawing would be clear, as its square starts 16 pixels in. Green
  // here means that the PNG was used, filling the image.
  EXPECT_TRUE(pixelIs(*image, {8, 120}, kGreen, 2));
}

// No theme at all: the test theme, Adwaita and hicolor all gone.
TEST(NoIconThemeLauncher, RunsUnderADesktopWithoutThemes) {
  if (!TemporaryDesktop::current().empty()) GTEST_SKIP() << "already under one";
  TemporaryDesktop desktop;
  const fs::path root = desktop.root();
  // All three have to go, since any one left could still supply a picture and hide the built-in
  // drawings.
  for (const char* theme : {"data/icons/ZRKeelTest", "share/icons/Adwaita", "share/icons/hicolor"}) {
    fs::remove_all(root / theme);
  }
  EXPECT_TRUE(desktop.runTests("NoIconThemeChild.*"));
}

class NoIconThemeChild : public IconServicesChild {};

TEST_F(NoIconThemeChild, GenericIconsAreTheBuiltInDrawings) {
  IconRef document, folder, badge;
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericDocumentIcon, &document), noErr);
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericFolderIcon, &folder), noErr);
  // The badge has no built-in drawing. Its code is known, so the error differs from the one for an
  // unknown code, and the result is null all the same.
  EXPECT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kAliasBadgeIcon, &badge), noIconDataAvailableErr);
  EXPECT_EQ(badge, nullptr);
  auto page = NSImage::initWithIconRef(document);
  EXPECT_TRUE(pixelIs(*page, {64, 60}, kWhite, 0));  // the page, between its lines
  EXPECT_TRUE(pixelIs(*page, {8, 64}, kClear, 0));   // beside it
  auto box = NSImage::initWithIconRef(folder);
  // The page and the folder must be clearly different, or the comparisons with them below could
  // not tell which one was returned.
  EXPECT_GT(meanDifference(*page, *box, {{0, 0}, {128, 128}}), 5);
  EXPECT_FALSE(pixelIs(*box, {64, 64}, kClear, 0));

  // The workspace's icons of files and types fall back to them.
  fs::create_directories(work("photos"));
  writeFile(work("notes.txt"), "plain words\n");
  auto workspace = NSWorkspace::sharedWorkspace();
  // The difference must be exactly 0, unlike the limit of 1.0 used for theme files: the same
  // drawing is expected at the same size, with no scaling in between.
  EXPECT_EQ(meanDifference(*workspace->iconForFile(work("notes.txt")), *page, {{0, 0}, {128, 128}}), 0);
  EXPECT_EQ(meanDifference(*workspace->iconForFileType("pdf"), *page, {{0, 0}, {128, 128}}), 0);
  EXPECT_EQ(meanDifference(*workspace->iconForFile(work("photos")), *box, {{0, 0}, {128, 128}}), 0);
}

}  // namespace
