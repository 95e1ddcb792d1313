/*
 * Checks the images InitialsAvatar makes from a name or from given initials: pixels, size,
 * registered name, and behaviour with many threads or little memory. Expected pictures come from
 * expectedAvatar, which draws the same thing with the platform calls, so those comparisons do not
 * depend on which font is installed. A drawn avatar is registered with NSImage under its initials
 * and size, as in "AS-{64, 64}", and that registry outlives the single test. Tests run in one
 * process therefore share it, and a new test needs initials and a size of its own, or it may
 * receive an image drawn earlier in another colour.
 */
#include "zrkeel/InitialsAvatar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "image/InitialsHash.h"
#include "zrkeel/Initials.h"
#include "tests/image/InkTesting.h"
#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/appkit/NSFont.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSStringDrawing.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/FailingAllocations.h"

using zrkeel::testing::inkOf;
using zrkeel::testing::isWhitish;
using zrkeel::testing::pixelIs;
using zrkeel::testing::samePixels;

namespace {

// The platform's dark grey is one third white, and 255 / 3 = 85.
constexpr zrkeel::testing::RGBA kDarkGray{85, 85, 85, 255};
constexpr zrkeel::testing::RGBA kRed{255, 0, 0, 255};

// What the avatar should look like, drawn step by step with the platform operations.
std::shared_ptr<NSImage> expectedAvatar(const std::string& text, CGSize size, const std::shared_ptr<NSColor>& color,
                                        CGFloat fontSize) {
  // The steps must keep this order: drawing goes to the image only between lockFocus and
  // unlockFocus, and the fill has to come before the text or it would cover the letters.
  auto image = std::make_shared<NSImage>(size);
  image->lockFocus();
  color->set();
  NSRectFill({CGPointZero, size});
  NSStringAttributes attributes{{NSFontAttributeName, NSFont::systemFontOfSize(fontSize)},
                                {NSForegroundColorAttributeName, NSColor::whiteColor()}};
  CGSize textSize = NSStringDrawing::sizeWithAttributes(text, attributes);
  CGPoint origin{(size.width - textSize.width) / 2, (size.height - textSize.height) / 2};
  NSStringDrawing::drawInRect(text, {origin, textSize}, attributes);
  image->unlockFocus();
  return image;
}

TEST(InitialsAvatarTest, WhiteInitialsCentredOnDarkGrey) {
  auto avatar = InitialsAvatar::imageWithInitialsFromText("Anna Smith", {64, 64});
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->size(), (CGSize{64, 64}));
  // The points lie half a unit in from the edges, at the centres of the four corner pixels, where
  // no letter reaches.
  for (CGPoint corner : {CGPoint{0.5, 0.5}, CGPoint{63.5, 0.5}, CGPoint{0.5, 63.5}, CGPoint{63.5, 63.5}}) {
    EXPECT_TRUE(pixelIs(*avatar, corner, kDarkGray));
  }
  auto ink = inkOf(*avatar, isWhitish);
  // This stops the test when hardly anything was drawn, since the centre and height checks below
  // mean nothing without ink.
  ASSERT_GT(ink.count, 50);
  // Centred by the measured line, not by the ink: the white lands within a pixel and a
  // half of the centre (fonts with tall line metrics, such as Noto Sans, sit that far
  // off), its bounding box within two.
  CGPoint centroid = zrkeel::testing::centroidOf(*avatar, [](const NSImagePixel& p) {
    // Weights each pixel by its share of white, so the soft edges of letters count in part: red 85
    // gives 0, 170 gives 0.5 and 255 gives 1. The comparison keeps darker pixels from weighing
    // less than nothing.
    return p.red > 85 ? (p.red - 85) / 170.0 : 0.0;  // how far from the grey towards white
  });
  EXPECT_NEAR(centroid.x, 32, 1.5);
  EXPECT_NEAR(centroid.y, 32, 1.5);
  EXPECT_NEAR(ink.centreX(), 32, 2.0);
  EXPECT_NEAR(ink.centreY(), 32, 2.0);
  // A 32-point font: capitals about 0.73 em tall.
  EXPECT_NEAR(ink.height(), 0.73 * 32, 2.0);
  // An exact comparison is possible because both images are drawn on the same machine with the
  // same font; the looser checks above would still catch a mistake made in both drawings.
  EXPECT_TRUE(samePixels(*avatar, *expectedAvatar("AS", {64, 64}, NSColor::darkGrayColor(), 32)));
  EXPECT_EQ(avatar->name(), "AS-{64, 64}");
}

TEST(InitialsAvatarTest, FontIsHalfTheHeightWhateverTheWidth) {
  // Height 40 gives a 20-point font, with capitals about 14.6 tall. A font taken from the width
  // would be 50 points, with capitals about 36, far outside the tolerance.
  auto avatar = InitialsAvatar::imageWithInitialsFromText("Wide Banner", {100, 40});
  EXPECT_EQ(avatar->size(), (CGSize{100, 40}));
  EXPECT_TRUE(samePixels(*avatar, *expectedAvatar("WB", {100, 40}, NSColor::darkGrayColor(), 20)));
  EXPECT_NEAR(inkOf(*avatar, isWhitish).height(), 0.73 * 20, 2.0);
}

TEST(InitialsAvatarTest, CacheReturnsTheSameImageAcrossOperationsAndIgnoresColour) {
  auto red = NSColor::colorWithCalibratedRed(1, 0, 0, 1);
  auto first = InitialsAvatar::imageWithInitialsFromText("Anna Smith", {64, 64});
  // These checks compare pointers, so an equal but newly drawn image would fail.
  EXPECT_EQ(InitialsAvatar::imageWithInitialsFromText("Anna Smith", {64, 64}), first);
  // Lower case and a doubled space still reduce to the initials AS, so the name and the image are
  // the same.
  EXPECT_EQ(InitialsAvatar::imageWithInitialsFromText("anna  smith", {64, 64}), first);
  // Colour is no part of the name. The red asked for here, and the gradient below, are ignored
  // because an AS image of this size exists already; whoever asks first decides the colour.
  EXPECT_EQ(InitialsAvatar::imageWithInitials("AS", {64, 64}, red), first);
  auto gradient = NSGradient::initWithStartingColor(red, NSColor::colorWithCalibratedRed(0, 0, 1, 1));
  EXPECT_EQ(InitialsAvatar::imageWithInitialsFromText("Alan Sugar", gradient, {64, 64}), first);
  EXPECT_TRUE(pixelIs(*first, {1, 1}, kDarkGray));
  EXPECT_EQ(NSImage::imageNamed("AS-{64, 64}"), first);

  // Another size means another name, so this image is drawn now and the red takes effect. It
  // relies on nothing having asked for AS at 32 by 32 before.
  auto small = InitialsAvatar::imageWithInitials("AS", {32, 32}, red);
  EXPECT_NE(small, first);
  EXPECT_TRUE(pixelIs(*small, {1, 1}, kRed));
  EXPECT_EQ(NSImage::imageNamed("AS-{32, 32}"), small);
}

TEST(InitialsAvatarTest, AnImageTheApplicationRegisteredIsReturned) {
  // A blank image that no avatar code has drawn, registered under the very name an avatar for ZZ
  // would get. Getting it back shows that the registry is consulted before anything is drawn.
  auto own = std::make_shared<NSImage>(CGSize{10, 10});
  ASSERT_TRUE(NSImage::setName(own, "ZZ-{10, 10}"));
  EXPECT_EQ(InitialsAvatar::imageWithInitials("ZZ", {10, 10}, NSColor::whiteColor()), own);
  EXPECT_EQ(InitialsAvatar::imageWithInitialsFromText("Zoe Zeta", {10, 10}), own);
}

TEST(InitialsAvatarTest, GivenInitialsAreDrawnAsTheyAre) {
  auto red = NSColor::colorWithCalibratedRed(1, 0, 0, 1);
  auto lower = InitialsAvatar::imageWithInitials("ab", {48, 48}, red);
  // Together these two checks show that the case is kept: the result equals a drawing of the
  // lower-case letters and differs from one of the capitals.
  EXPECT_TRUE(samePixels(*lower, *expectedAvatar("ab", {48, 48}, red, 24)));
  EXPECT_FALSE(samePixels(*lower, *expectedAvatar("AB", {48, 48}, red, 24)));
  // The font stays at half the height, 24 points, however long the initials are. Eight capitals do
  // not fit in 48 points, so the line is neither shrunk nor shortened and the image edge cuts it
  // off.
  auto long_ = InitialsAvatar::imageWithInitials("ABCDEFGH", {48, 48}, red);
  EXPECT_EQ(long_->size(), (CGSize{48, 48}));
  EXPECT_TRUE(samePixels(*long_, *expectedAvatar("ABCDEFGH", {48, 48}, red, 24)));
}

TEST(InitialsAvatarTest, EmptyInitialsGiveTheBackgroundAlone) {
  auto red = NSColor::colorWithCalibratedRed(1, 0, 0, 1);
  // Empty and absent initials share one name, with nothing before the hyphen, and both must give
  // the plain background. Contrast this with empty text, which yields "#" in the next test.
  for (const auto& initials : {std::optional<std::string>(""), std::optional<std::string>()}) {
    auto avatar = InitialsAvatar::imageWithInitials(initials, {24, 16}, red);
    EXPECT_EQ(avatar->name(), "-{24, 16}");
    EXPECT_TRUE(samePixels(*avatar, *zrkeel::testing::solidImage({24, 16}, kRed)));
  }
}

TEST(InitialsAvatarTest, EmptyOrAbsentTextDrawsAHash) {
  // The "#" stands in as the initials of a text that has none, so it is drawn, named and
  // registered like any others. The absent text then finds that same image.
  auto fromEmpty = InitialsAvatar::imageWithInitialsFromText("", {40, 40});
  EXPECT_EQ(fromEmpty->name(), "#-{40, 40}");
  EXPECT_EQ(InitialsAvatar::imageWithInitialsFromText(std::nullopt, {40, 40}), fromEmpty);
  EXPECT_TRUE(samePixels(*fromEmpty, *expectedAvatar("#", {40, 40}, NSColor::darkGrayColor(), 20)));
}

TEST(InitialsAvatarTest, ChineseInitialsAreDrawn) {
  // Each word gives its first character, so three characters in two words become two initials.
  auto avatar = InitialsAvatar::imageWithInitialsFromText("\u674E \u5C0F\u9F99", {64, 64});
  EXPECT_EQ(avatar->name(), "\u674E\u5C0F-{64, 64}");
  // Two characters 32 points wide fill about 64 points less their side margins. One alone could
  // not exceed 32, so a width over 48 proves that both were drawn.
  auto ink = inkOf(*avatar, isWhitish);
  // Two full-width characters of 32 points.
  EXPECT_GT(ink.width(), 48);
  EXPECT_GT(ink.height(), 22);
  EXPECT_NEAR(ink.centreX(), 32, 2.0);
}

// Initials (one or two capitals) whose hash has the wanted property.
std::string initialsWhoseHash(bool (*wanted)(std::int64_t)) {
  // Single letters are tried first, then pairs in alphabetical order, and the first match wins, so
  // the answer is the same on every run. The predicate is a plain function pointer, so a lambda
  // passed here must not capture anything. An empty string means no match.
  for (char a = 'A'; a <= 'Z'; ++a) {
    if (wanted(zrkeel::image::initialsHash(std::string{a}))) return std::string{a};
  }
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'A'; b <= 'Z'; ++b) {
      std::string initials{a, b};
      if (wanted(zrkeel::image::initialsHash(initials))) return initials;
    }
  }
  return "";
}

TEST(InitialsAvatarTest, GradientColourComesFromTheHashOfTheInitials) {
  // The stops run from -1 to 1 because locations can be negative: green at -1, red at 0, blue at
  // 1.
  auto gradient = NSGradient::initWithColors(
      {NSColor::colorWithCalibratedRed(0, 1, 0, 1), NSColor::colorWithCalibratedRed(1, 0, 0, 1),
       NSColor::colorWithCalibratedRed(0, 0, 1, 1)},
      {-1.0, 0.0, 1.0});
  // By the pinned table below, the hash of "A" is negative and ends in 99, so the search stops at
  // its first candidate.
  std::string negative = initialsWhoseHash([](std::int64_t h) { return h < 0 && h % 100 != 0; });
  // "CR" in the table below has a hash ending in 00, so this search succeeds at that pair at the
  // latest.
  std::string multiple = initialsWhoseHash([](std::int64_t h) { return h % 100 == 0; });
  ASSERT_FALSE(negative.empty());
  ASSERT_FALSE(multiple.empty());

  CGFloat location = InitialsAvatar::gradientLocationForInitials(negative);
  EXPECT_LT(location, 0.0);
  // The integer remainder is taken first and keeps the sign of the hash, then the division makes
  // it a fraction. For "A", -2732060393200856899 % 100 is -99, which gives -0.99.
  EXPECT_EQ(location, zrkeel::image::initialsHash(negative) % 100 / 100.0);
  EXPECT_EQ(InitialsAvatar::gradientLocationForInitials(multiple), 0.0);

  for (const std::string& initials : {negative, multiple}) {
    // Builds a text whose initials are the wanted ones: "A" becomes "Ax", and "CR" becomes "Cx
    // Ry". The added lower-case letters show that only the first letter of each word counts.
    std::string text = initials.size() == 1 ? initials + "x" : initials.substr(0, 1) + "x " + initials.substr(1) + "y";
    auto avatar = InitialsAvatar::imageWithInitialsFromText(text, gradient, {30, 30});
    EXPECT_EQ(avatar->name(), initials + "-{30, 30}");
    auto expected = gradient->interpolatedColorAtLocation(InitialsAvatar::gradientLocationForInitials(initials));
    EXPECT_TRUE(samePixels(*avatar, *expectedAvatar(initials, {30, 30}, expected, 15))) << initials;
  }
  // Location 0 is the red stop exactly; a negative one lies between green and red.
  EXPECT_TRUE(pixelIs(*NSImage::imageNamed(multiple + "-{30, 30}"), {0.5, 0.5}, kRed));
  // For "A" the location is -0.99, one hundredth of the way from green to red. Red is then only
  // about 2 or 3 of 255, which is why the checks ask for no more than a value above zero.
  auto between = NSImage::imageNamed(negative + "-{30, 30}")->pixelAtPoint({0.5, 0.5}).value();
  EXPECT_GT(between.green, 0);
  EXPECT_GT(between.red, 0);
}

// What users see: the colour a name gets from a gradient. Pinned here, values worked
// out apart from the library (FNV-1a over the UTF-16 code units, then the 64-bit
// finaliser), so that any change of the hash, of the text it reads or of the
// remainder's sign shows as a failure.
TEST(InitialsAvatarTest, InitialsKeepTheirHashAndGradientLocation) {
  struct Case {
    const char* initials;
    std::int64_t hash;
    CGFloat location;
  };
  // The location is the last two decimal digits of the hash, with its sign, over 100: a hash
  // ending in 53 gives 0.53, and a negative one ending in 74 gives -0.74.
  const Case cases[] = {
      {"AS", 5035149207385235153, 0.53},
      {"#", 2499973832016565920, 0.20},
      {"", -1166397803181037274, -0.74},
      {"A", -2732060393200856899, -0.99},
      {"JD", 6348503940608048896, 0.96},
      {"MK", -3501617896892076216, -0.16},
      {"CR", 7206242965361193700, 0.0},
      {"NU", -3842025612722730600, 0.0},
      {"\u00C5\u00D6", 1351634321315718347, 0.47},                // ÅÖ
      {"\u0391\u0392", 2573027643860917730, 0.30},                // Greek ΑΒ
      {"\u0418\u041F", 198427849435399936, 0.36},                 // Cyrillic ИП
      {"\u738B\u674E", -4028145187578288102, -0.02},              // 王李
      {"\uBBFC\uAE40", -110639988532377295, -0.95},               // 민김
      {"\U0001D400B", -6274745597046551708, -0.08},               // a letter beyond the BMP: two code units
      {"E\u0301L", -1203196500443934617, -0.17},                  // a base and its combining mark
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zrkeel::image::initialsHash(c.initials), c.hash) << c.initials;
    // Exact equality is right here: dividing a whole number by 100.0 rounds to the same double as
    // the written decimal.
    EXPECT_EQ(InitialsAvatar::gradientLocationForInitials(c.initials), c.location) << c.initials;
  }
}

// The initials of names in several scripts: every first letter with every last letter
// of a few real names per script, and each first letter alone (one-word names).
std::vector<std::string> initialsOfRealNames() {
  // Each pair holds the first names and the last names of one script. They are combined only
  // within their pair, so no initials mix two scripts.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> scripts = {
      {{"Anna", "Bruno", "Clara", "David", "Emma", "Felix", "Greta", "Hugo", "Ida", "Jonas", "Karl", "Lena", "Marie",
        "Noah", "Olga", "Paul", "Quentin", "Rosa", "Sven", "Tara", "Ulla", "Vera", "Walter", "Xaver", "Yusuf", "Zoe"},
       {"Adler", "Bauer", "Costa", "Dubois", "Eriksson", "Fischer", "Garcia", "Hansen", "Ivanova", "Jensen", "Kowalski",
        "Lopez", "Martin", "Nowak", "Olsen", "Petit", "Quast", "Rossi", "Schmidt", "Tanaka", "Ulrich", "Varga", "Weber",
        "Xu", "Young", "Zimmermann"}},
      {{"Алексей", "Борис", "Вера", "Галина", "Дмитрий", "Елена", "Жанна", "Зоя", "Игорь", "Константин", "Людмила",
        "Михаил", "Наталья", "Ольга", "Пётр", "Роман", "Светлана", "Татьяна", "Ульяна", "Фёдор", "Харитон", "Юрий",
        "Яна"},
       {"Антонов", "Белов", "Волков", "Громов", "Дёмин", "Егоров", "Жуков", "Зайцев", "Иванов", "Козлов", "Лебедев",
        "Морозов", "Новиков", "Орлов", "Попов", "Романов", "Смирнов", "Титов", "Уткин", "Фролов", "Харитонов",
        "Цветков", "Чернов", "Шевченко", "Щукин", "Юдин", "Яковлев"}},
      {{"Αλέξανδρος", "Βασίλης", "Γιώργος", "Δήμητρα", "Ελένη", "Ζωή", "Ηλίας", "Θεόδωρος", "Ιωάννα", "Κώστας",
        "Λάμπρος", "Μαρία", "Νίκος", "Ξανθή", "Όλγα", "Παναγιώτης", "Ρένα", "Σοφία", "Τάσος", "Φώτης", "Χρήστος"},
       {"Αθανασίου", "Βλάχος", "Γεωργίου", "Δημητρίου", "Ευαγγέλου", "Ζαφειρίου", "Ηλιόπουλος", "Θεοδώρου", "Ιωάννου",
        "Κωνσταντίνου", "Λαμπράκης", "Μαρκόπουλος", "Νικολάου", "Οικονόμου", "Παπαδόπουλος", "Ραφαηλίδης",
        "Σταυρόπουλος", "Τσακίρης", "Φραγκιαδάκης", "Χατζής", "Ψαρράς"}},
      {{"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛", "明", "超"},
       {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡", "郭", "何", "林"}},
      {{"민준", "서연", "지호", "하은", "도윤", "수아", "예준", "지우", "시우", "유나", "현우", "채원"},
       {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오"}},
      {{"अमित", "बिमला", "चेतन", "दीपा", "गीता", "हरीश", "जया", "कमला", "लता", "मोहन", "नीरज", "प्रिया", "राहुल",
        "सुनीता", "तरुण", "उषा", "विजय", "यश"},
       {"अग्रवाल", "भट्ट", "चौधरी", "देसाई", "गुप्ता", "जोशी", "कपूर", "मेहता", "नायर", "पटेल", "राव", "शर्मा",
        "सिंह", "तिवारी", "वर्मा", "यादव"}},
      {{"สมชาย", "สมศรี", "ประยุทธ", "นภา", "วิชัย", "กมล", "ธนา", "พร", "อรุณ", "ชัย", "มณี", "รัตนา"},
       {"ใจดี", "ศรีสุข", "บุญมา", "แก้ว", "ทองดี", "วงศ์", "รักไทย", "มีสุข", "พงษ์", "เจริญ", "นาค", "ขาว"}},
      {{"ნინო", "გიორგი", "დავით", "თამარ", "ლევან", "მარიამ", "ანა", "ირაკლი", "ეკა", "ზურაბ", "ქეთევან", "შოთა"},
       {"ბერიძე", "კაპანაძე", "გელაშვილი", "მამედოვი", "ლომიძე", "ჯავახიშვილი", "ხარაიშვილი", "წიკლაური",
        "ჩხეიძე", "ნოზაძე", "ტაბატაძე", "ფხაკაძე"}},
      {{"محمد", "فاطمة", "أحمد", "ليلى", "علي", "زينب", "حسن", "مريم", "يوسف", "نور", "كريم", "سارة"},
       {"العلي", "حداد", "خوري", "منصور", "نصار", "صالح", "عباس", "بكر", "جابر", "رشيد", "طه", "قاسم"}},
  };
  // The set drops repeated initials, which arise when two names start with the same letter.
  // Counting them twice would distort the spread measured by the caller.
  std::set<std::string> initials;
  for (const auto& [firstNames, lastNames] : scripts) {
    for (const auto& first : firstNames) {
      initials.insert(Initials::initials(first));
      for (const auto& last : lastNames) initials.insert(Initials::initials(first + " " + last));
    }
  }
  // The initials of an empty text belong to the sample too.
  initials.insert("#");
  return {initials.begin(), initials.end()};
}

TEST(InitialsAvatarTest, GradientLocationsSpreadEvenlyOverRealInitials) {
  const auto all = initialsOfRealNames();
  // The share limits below are statistical and need a large sample. The Latin names alone give 26
  // x 26 pairs and 26 single letters, 702 in all.
  ASSERT_GT(all.size(), 1500u);
  std::map<long, int> perLocation;
  std::map<std::size_t, std::pair<int, int>> negativeByLength;  // code points: negative, all
  for (const auto& initials : all) {
    CGFloat location = InitialsAvatar::gradientLocationForInitials(initials);
    ASSERT_GE(location, -0.99) << initials;
    ASSERT_LE(location, 0.99) << initials;
    // Rounding is needed to get the whole number back: 0.29 * 100 comes out just under 29 in
    // floating point, and plain truncation would count it as 28.
    ++perLocation[std::lround(location * 100)];
    // The map creates a zeroed pair for a new length, and the references update it in place.
    // NSString counts UTF-16 code units, so a letter with a combining mark counts as two.
    auto& [negative, count] = negativeByLength[NSString(initials).length()];
    negative += location < 0;
    ++count;
  }
  // With an even hash, each nonzero location gets about 0.5% of the initials and zero about 1%, as
  // both signs meet there. The 2% limit leaves room for chance but catches clustering.
  for (const auto& [location, count] : perLocation) {
    EXPECT_LE(count, static_cast<int>(all.size() * 0.02)) << "location " << location / 100.0;
  }
  EXPECT_GT(perLocation.size(), 190u);  // of the 199 locations
  // Negative hashes give negative locations: about half, for one letter as for two.
  int negative = 0;
  for (const auto& [length, counts] : negativeByLength) {
    negative += counts.first;
    // Small groups are left out because chance alone would push them past the tolerance; at 100
    // members, one standard deviation of the share is already 0.05.
    if (counts.second >= 100) {
      EXPECT_NEAR(counts.first / static_cast<double>(counts.second), 0.5, 0.1) << length << " code units";
    }
  }
  EXPECT_NEAR(negative / static_cast<double>(all.size()), 0.5, 0.05);
}

TEST(InitialsAvatarTest, ManyThreadsAskingForOneNewAvatarAllGetAValidImage) {
  constexpr int kThreads = 16;
  // Sized before the threads start, so the vector never reallocates and each thread writes only
  // its own element without a lock.
  std::vector<std::shared_ptr<NSImage>> results(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value, because the loop variable changes while the threads run.
    threads.emplace_back([&, i] {
      // Holds every thread until the last has arrived, so that the requests overlap and several
      // may find the name still unregistered.
      start.arrive_and_wait();
      results[i] = InitialsAvatar::imageWithInitialsFromText("Concurrent Caller", {48, 48});
    });
  }
  // All threads must have finished before the results are read.
  for (auto& t : threads) t.join();

  auto registered = NSImage::imageNamed("CC-{48, 48}");
  ASSERT_TRUE(registered);
  auto expected = expectedAvatar("CC", {48, 48}, NSColor::darkGrayColor(), 24);
  std::set<NSImage*> distinct;
  bool registeredWasReturned = false;
  for (const auto& image : results) {
    ASSERT_TRUE(image);
    EXPECT_TRUE(samePixels(*image, *expected));
    // Several threads may have drawn an image of their own, but only one image can hold the name,
    // and at least one caller must have received that one.
    registeredWasReturned = registeredWasReturned || image == registered;
    // Every image but the registered one stayed unregistered.
    if (image != registered) {
      EXPECT_FALSE(image->name());
    }
    distinct.insert(image.get());
  }
  EXPECT_TRUE(registeredWasReturned);
  // From now on every caller gets the one registered image.
  EXPECT_EQ(InitialsAvatar::imageWithInitialsFromText("Concurrent Caller", {48, 48}), registered);
  EXPECT_EQ(registered->name(), "CC-{48, 48}");
}

TEST(InitialsAvatarTest, UndrawableSizesGiveAnImageOfThatSize) {
  // Covers empty, negative, not-a-number and less than one pixel, then sizes too big to store:
  // 40000 by 40000 is 1.6 billion pixels. The last is narrow but would ask for a 16000-point font.
  for (CGSize size : {CGSize{0, 0}, CGSize{-5, 10}, CGSize{10, std::nan("")}, CGSize{0.5, 0.5},
                      CGSize{40000, 40000}, CGSize{1, 1e12}, CGSize{8, 32000}}) {
    auto avatar = InitialsAvatar::imageWithInitialsFromText("Anna Smith", size);
    ASSERT_TRUE(avatar);
    CGSize got = avatar->size();
    // NaN is unequal even to itself, so the size holding one cannot pass the plain comparison and
    // is accepted when both heights are NaN.
    EXPECT_TRUE(got == size || (std::isnan(got.height) && std::isnan(size.height)));
  }
  // Without a colour or a gradient there is no background, so the corner pixel stays transparent.
  // The two requests have different initials, NC and NG, so neither can be answered with the
  // other's image.
  auto nullColour = InitialsAvatar::imageWithInitials("NC", {20, 20}, nullptr);
  EXPECT_EQ(nullColour->pixelAtPoint({0.5, 0.5})->alpha, 0);
  auto nullGradient = InitialsAvatar::imageWithInitialsFromText("No Gradient", nullptr, {20, 20});
  EXPECT_EQ(nullGradient->pixelAtPoint({0.5, 0.5})->alpha, 0);
}

// An address-space limit cannot hold with AddressSanitizer's shadow memory, so this runs
// in the other builds only.
#if !defined(__SANITIZE_ADDRESS__)
// Exits with 0 when, in a budget smaller than a UTF-16 copy of the text, the avatar of
// the text shows its initials and the avatar with the text as its initials is still an
// image of the size.
[[noreturn]] void exitWithAvatarsInABudget(const std::string& text) {
  // Each failing step has its own exit code, which tells from the test output where the child
  // stopped. _Exit ends the process without running destructors or exit handlers, which might need
  // memory themselves.
  if (!zrkeel::testing::limitAddressSpace(std::size_t{256} << 20)) std::_Exit(2);
  auto fromText = InitialsAvatar::imageWithInitialsFromText(text, {30, 30});
  if (!fromText || fromText->name() != "AZ-{30, 30}") std::_Exit(3);
  // Here the whole text serves as the initials, so neither its name nor its drawing can be relied
  // on within the budget; only an image of the right size is required.
  auto given = InitialsAvatar::imageWithInitials(text, {30, 30}, NSColor::darkGrayColor());
  if (!given || given->size() != CGSize{30, 30}) std::_Exit(4);
  std::_Exit(0);
}

TEST(InitialsAvatarTest, HugeTextsGiveAnImageWithoutFailing) {
  // In this style the child process starts the test program afresh and runs this test from its
  // beginning, so the warm-up and the building of the text happen there too, ahead of the limit.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Fonts and drawing set up before the limit, as in a process that has drawn before.
  InitialsAvatar::imageWithInitialsFromText("Warm Up", {30, 30});
  // Two words of 96 MiB each, about 192 MiB together. A UTF-16 copy takes two bytes per letter,
  // about 384 MiB, which cannot fit in the 256 MiB budget.
  const std::string text = std::string(std::size_t{96} << 20, 'a') + " " + std::string(std::size_t{96} << 20, 'z');
  EXPECT_EXIT(exitWithAvatarsInABudget(text), ::testing::ExitedWithCode(0), "");
}
#endif

// Without memory an avatar cannot be drawn: the answer is then a transparent image of
// the size (never absent) that is not registered, so the next request with memory
// draws and registers the real one.
TEST(InitialsAvatarTest, RefusedMemoryGivesTheAvatarOrABlankUnregisteredOne) {
  using namespace zrkeel::testing;
  auto gradient = NSGradient::initWithStartingColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1),
                                                    NSColor::colorWithCalibratedRed(0, 0, 1, 1));
  auto blue = NSColor::colorWithCalibratedRed(0, 0, 1, 1);
  // The arguments are built up front, so that the refusals fall on the making of the avatar and
  // not on the preparation of its input.
  const std::optional<std::string> text = "Refused Memory";
  const std::optional<std::string> initials = "qz";
  struct Maker {
    std::function<std::shared_ptr<NSImage>()> make;
    std::string cacheName;
  };
  // One entry for each way of asking: plain text, text with a gradient, and given initials. The
  // different sizes keep their names apart.
  const Maker makers[] = {
      {[&] { return InitialsAvatar::imageWithInitialsFromText(text, {21, 21}); }, "RM-{21, 21}"},
      {[&] { return InitialsAvatar::imageWithInitialsFromText(text, gradient, {22, 22}); }, "RM-{22, 22}"},
      {[&] { return InitialsAvatar::imageWithInitials(initials, {23, 23}, blue); }, "qz-{23, 23}"},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.cacheName);
    // Drawn fresh on every call: nothing registered under the name meanwhile.
    auto drawn = [&] {
      auto image = m.make();
      // From here to the end of the lambda allocations succeed again, so the clean-up cannot be
      // refused. It has to come after make(), whose allocations are the ones under test.
      AllocationsAllowed bookkeeping;
      // Removing the name makes the next call draw again instead of finding this image. A blank
      // fallback is not registered, so it fails the comparison and is left alone.
      if (image && NSImage::imageNamed(m.cacheName) == image) NSImage::setName(image, std::nullopt);
      return image;
    };
    // If the name were already taken, make() would return that image without drawing, and the
    // refusals would not reach the drawing code.
    ASSERT_EQ(NSImage::imageNamed(m.cacheName), nullptr);
    // An outcome counts as right if it matches the proper drawing or is the fallback: an image
    // that exists but has no backing. Requiring a result above zero keeps the check from passing
    // without a single refusal.
    EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(drawn, sameImage,
                                                          [](const std::shared_ptr<NSImage>& image) {
                                                            return image && !image->hasBacking();
                                                          }),
              0u);
    // With memory available again, the same request must give a real, registered image, which
    // shows that no earlier blank one was kept.
    auto registered = m.make();
    EXPECT_EQ(NSImage::imageNamed(m.cacheName), registered);
    EXPECT_TRUE(registered->hasBacking());
  }
  // At 35 characters this is too long for the space that common string types keep inside the
  // object, so a copy of it has to allocate.
  const std::string longInitials = "a text that needs memory of its own";
  // A location has no blank form, so the fallback is 0.0, the same value that a hash divisible by
  // 100 gives.
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                [&] { return InitialsAvatar::gradientLocationForInitials(longInitials); }, std::equal_to<>(),
                [](CGFloat location) { return location == 0.0; }),
            0u);
}

}  // namespace
