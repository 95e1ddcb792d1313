// Theme chains read from folders of the test's own: what a lookup answers, in which
// order the files of an icon are tried.
#include "platform/iconservices/detail/IconTheme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/ImageTesting.h"

namespace {

namespace fs = std::filesystem;
using namespace zrkeel::platform::iconservices;

// A fresh temporary folder belongs to each test, with themes below icons and loose files below
// pixmaps. Nothing installed on the machine is named in the search folders, so the expected chains
// and paths depend on the written files alone.
class IconThemeTest : public ::testing::Test {
 protected:
  void write(const std::string& relative, const std::string& text = "") {
    const fs::path path = fs::path(folder_.path()) / relative;
    // An ofstream creates a file but not its parent folders, so these must exist first. With the
    // default text the file stays empty: the icon files here have a name and no image data.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  std::unique_ptr<IconTheme> read(const std::string& theme) {
    return IconTheme::read(theme, {folder_.file("icons")}, {folder_.file("pixmaps")});
  }
  zrkeel::testing::TemporaryDirectory folder_;
};

// Mine inherits Base and neither names hicolor, yet hicolor closes the chain. The pixmaps folder
// answers after the themes and is not part of chain().
TEST_F(IconThemeTest, EveryThemeOfTheChainAnswersInOrder) {
  write("icons/Mine/index.theme", "[Icon Theme]\nInherits=Base\nDirectories=48\n[48]\nSize=48\n");
  write("icons/Mine/48/text-x-generic.png");
  write("icons/Base/index.theme", "[Icon Theme]\nDirectories=scalable\n[scalable]\nSize=64\nType=Scalable\n");
  write("icons/Base/scalable/text-plain.svg");
  write("icons/Base/scalable/text-x-generic.svg");
  write("icons/hicolor/index.theme", "[Icon Theme]\nDirectories=16\n[16]\nSize=16\n");
  write("icons/hicolor/16/text-x-generic.png");
  write("pixmaps/text-plain.png");
  auto theme = read("Mine");
  EXPECT_EQ(theme->chain(), (std::vector<std::string>{"Mine", "Base", "hicolor"}));
  // Theme order outranks name order: Mine holds only the second name and still answers before
  // Base. Inside Base, which holds both, the first name wins, so text-x-generic.svg does not
  // appear as an answer of its own.
  auto icon = theme->lookup({"text-plain", "text-x-generic"});
  ASSERT_NE(icon, nullptr);
  std::vector<std::string> answers;
  for (const ThemedIconFiles& files : icon->themes) answers.push_back(files.name + " " + files.files.front().path);
  const std::string root = folder_.path();
  EXPECT_EQ(answers, (std::vector<std::string>{"text-x-generic " + root + "/icons/Mine/48/text-x-generic.png",
                                               "text-plain " + root + "/icons/Base/scalable/text-plain.svg",
                                               "text-x-generic " + root + "/icons/hicolor/16/text-x-generic.png",
                                               "text-plain " + root + "/pixmaps/text-plain.png"}));
  EXPECT_EQ(theme->lookup({"nothing-holds-this"}), nullptr);
  // Joined to the pixmaps folder, this name would lead to the text-plain.png that exists there.
  // The null answer shows that a name cannot work as a path.
  EXPECT_EQ(theme->lookup({"../pixmaps/text-plain"}), nullptr);
}

TEST_F(IconThemeTest, FoldersOutsideTheThemeAreNoneOfIts) {
  // From icons/Mine, the first and last entries both lead to icons/Other/48, and /etc is absolute.
  // Only 48/./apps stays inside the theme, despite its dot segment.
  write("icons/Mine/index.theme",
        "[Icon Theme]\nDirectories=../Other/48,/etc,48/./apps,48/../../Other/48\n"
        "[../Other/48]\nSize=48\n[/etc]\nSize=48\n[48/./apps]\nSize=48\n[48/../../Other/48]\nSize=48\n");
  write("icons/Other/48/outside.png");
  write("icons/Mine/48/apps/inside.png");
  auto theme = read("Mine");
  EXPECT_EQ(theme->lookup({"outside"}), nullptr);
  // This also proves that the index was read, so the null answer above is not just the result of a
  // theme that failed to load.
  EXPECT_NE(theme->lookup({"inside"}), nullptr);
}

TEST_F(IconThemeTest, FilesAreTriedFromTheOneThatSuitsTheSizeBest) {
  auto file = [](const char* path, bool svg, int size, int minSize, int maxSize) {
    return IconFile{path, svg, size, minSize, maxSize};
  };
  const ThemedIconFiles icon{"x",
                             {file("16.png", false, 16, 16, 16), file("256.png", false, 256, 256, 256),
                              file("scalable.svg", true, 128, 8, 512), file("symbolic.svg", true, 16, 16, 16),
                              file("128.png", false, 128, 128, 128), file("48.png", false, 48, 48, 48),
                              file("160.png", false, 160, 160, 160)}};
  struct Case {
    int pixels;
    std::vector<std::string> order;
  };
  // At 150 the scalable file leads because its range 8 to 512 holds the size; larger bitmaps
  // follow, nearest first (160, 256), then the vector file made for 16, then smaller bitmaps
  // downwards. At 1024 no range fits, and both vector files still precede the bitmaps.
  const Case cases[] = {
      {128, {"scalable.svg", "128.png", "160.png", "256.png", "symbolic.svg", "48.png", "16.png"}},
      {150, {"scalable.svg", "160.png", "256.png", "symbolic.svg", "128.png", "48.png", "16.png"}},
      {1024, {"scalable.svg", "symbolic.svg", "256.png", "160.png", "128.png", "48.png", "16.png"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> order;
    for (const IconFile* f : iconFilesBySuitability(icon, c.pixels)) order.push_back(f->path);
    EXPECT_EQ(order, c.order) << c.pixels;
  }
}

}  // namespace
