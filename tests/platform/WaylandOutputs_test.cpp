// The compositor's outputs (wl_output with xdg-output) as screens: sway with outputs
// added and scaled through swaymsg, weston at an integer scale, KWin at a fractional
// one; swaymsg and wayland-info judge.
#include "platform/detail/wayland/Outputs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "tests/support/MissingParts.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/ToolRunner.h"

namespace {

using namespace zrkeel::platform::wayland;
using zrkeel::testing::Compositor;
using zrkeel::testing::CompositorKind;
using zrkeel::testing::CompositorOptions;
using nlohmann::json;

// The result points into the given vector, so it holds only while that vector lives unchanged;
// nullptr means no output has the name.
const Output* named(const std::vector<Output>& outputs, const std::string& name) {
  for (const Output& o : outputs)
    if (o.name == name) return &o;
  return nullptr;
}

class SwayOutputsTest : public zrkeel::testing::SharedCompositorTest<SwayOutputsTest> {
 public:
  static CompositorOptions compositorOptions() { return {CompositorKind::sway}; }
};

TEST_F(SwayOutputsTest, LogicalFramesAndFractionalScalesAreSwaymsgs) {
  ASSERT_TRUE(compositor().swaymsg({"create_output"}));
  // At scale 1.5, 1920 pixels make 1280 logical units, so the second output at x = 1280 starts
  // exactly where the first ends. At scale 2 it measures 960x540.
  const std::vector<std::pair<std::string, std::string>> settings{
      {"HEADLESS-1", "resolution 1920x1080 position 0 0 scale 1.5"},
      {"HEADLESS-2", "resolution 1920x1080 position 1280 0 scale 2"}};
  for (const auto& [name, setting] : settings) {
    std::vector<std::string> command{"output", name};
    std::istringstream words(setting);
    // swaymsg gets the setting as separate arguments, one for each word.
    for (std::string word; words >> word;) command.push_back(word);
    ASSERT_TRUE(compositor().swaymsg(command)) << name;
  }
  auto outputs = listOutputs();
  ASSERT_TRUE(outputs);
  // If the query fails, "[]" parses to an empty list and the size check below reports it, instead
  // of the parser throwing on empty input.
  auto reported = json::parse(compositor().swaymsg({"-t", "get_outputs"}).value_or("[]"));
  ASSERT_EQ(outputs->size(), reported.size());
  for (const json& o : reported) {
    const Output* mine = named(*outputs, o["name"]);
    ASSERT_NE(mine, nullptr) << o["name"];
    const json& rect = o["rect"];
    EXPECT_TRUE(CGRectEqualToRect(mine->logical, CGRectMake(rect["x"], rect["y"], rect["width"], rect["height"])))
        << o["name"];
    EXPECT_DOUBLE_EQ(mine->scale, o["scale"].get<double>()) << o["name"];
  }
  EXPECT_DOUBLE_EQ(named(*outputs, "HEADLESS-1")->scale, 1.5);  // wl_output's integer scale says 2

  // The output at the origin is primary: frames from its lower left, y upwards.
  auto frames = screenFrames(*outputs);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(CGRectEqualToRect(frames[0].frame, CGRectMake(0, 0, 1280, 720)));
  // Both outputs have their top at 0, but the frame counts from the primary's bottom: 720 - (0 +
  // 540) = 180.
  EXPECT_TRUE(CGRectEqualToRect(frames[1].frame, CGRectMake(1280, 180, 960, 540)));
  EXPECT_DOUBLE_EQ(frames[1].scale, 2.0);
}

// A frame's y is the primary's bottom edge minus the output's own bottom edge, both in the
// compositor's downward coordinates: 1080 - (0 + 1024) = 56 for B beside A, and 500 - (500 + 400)
// = -400 for the one below. Positions are relative to the primary, so a lone output at (100, 50)
// lands at (0, 0).
TEST(ScreenFrames, ThePrimaryOutputComesFirstAndFramesCountUpwardsFromItsBottom) {
  struct Case {
    const char* what;
    std::vector<Output> outputs;
    std::vector<CGRect> frames;
  };
  const std::vector<Case> cases{
      {"none", {}, {}},
      {"one away from the origin", {{"A", CGRectMake(100, 50, 800, 600), 1}}, {CGRectMake(0, 0, 800, 600)}},
      {"primary announced second",
       {{"B", CGRectMake(-1280, 0, 1280, 1024), 1}, {"A", CGRectMake(0, 0, 1920, 1080), 2}},
       {CGRectMake(0, 0, 1920, 1080), CGRectMake(-1280, 56, 1280, 1024)}},
      {"one below the primary",
       {{"A", CGRectMake(0, 0, 1000, 500), 1}, {"B", CGRectMake(0, 500, 1000, 400), 1}},
       {CGRectMake(0, 0, 1000, 500), CGRectMake(0, -400, 1000, 400)}},
  };
  for (const Case& c : cases) {
    auto frames = screenFrames(c.outputs);
    // The loop below indexes both lists with the same i, so a difference in length has to end the
    // test here.
    ASSERT_EQ(frames.size(), c.frames.size()) << c.what;
    for (std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_TRUE(CGRectEqualToRect(frames[i].frame, c.frames[i])) << c.what << " #" << i;
  }
}

// wayland-info's logical size and mode of each output, in its order.
struct InfoOutput {
  double logicalWidth = 0, logicalHeight = 0, modeWidth = 0;
};
// Runs two passes over the text: the first adds an entry for each logical size, the second puts
// the n-th current mode into the n-th entry. This relies on each output having both. An output
// without a current mode would shift the later widths, and surplus modes are dropped.
std::vector<InfoOutput> waylandInfoOutputs() {
  auto info = zrkeel::testing::runPeer({"wayland-info"}, {}, {}, std::chrono::seconds(10));
  std::vector<InfoOutput> outputs;
  std::regex logical(R"(logical_width: (\d+), logical_height: (\d+))");
  for (std::sregex_iterator m(info.out.begin(), info.out.end(), logical), end; m != end; ++m)
    outputs.push_back({std::stod((*m)[1]), std::stod((*m)[2]), 0});
  // An output can list several modes; requiring the flags line to start with "current" right after
  // the size picks the one in use.
  std::regex mode(R"(width: (\d+) px, height: (\d+) px, refresh: [0-9.]+ Hz,\s*\n\s*flags: current)");
  std::size_t i = 0;
  for (std::sregex_iterator m(info.out.begin(), info.out.end(), mode), end; m != end && i < outputs.size(); ++m, ++i)
    outputs[i].modeWidth = std::stod((*m)[1]);
  return outputs;
}

struct ScaleCase {
  CompositorKind kind;
  double scale;
  int outputs;
};

class IntegerAndFractionalScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(IntegerAndFractionalScales, ScaleIsTheModeOverTheLogicalWidth) {
  CompositorOptions options;
  options.kind = GetParam().kind;
  options.scale = GetParam().scale;
  options.outputs = GetParam().outputs;
  // Each case starts its own compositor. It is declared before the session, so on leaving the test
  // the session is undone while the compositor still exists.
  Compositor compositor(options);
  if (!compositor.running()) return zrkeel::testing::skipForMissing(compositor.name(), compositor.error());
  zrkeel::testing::ScopedSession session(compositor.environment());
  auto outputs = listOutputs();
  ASSERT_TRUE(outputs);
  std::vector<InfoOutput> expected = waylandInfoOutputs();
  ASSERT_EQ(outputs->size(), static_cast<std::size_t>(GetParam().outputs));
  ASSERT_EQ(expected.size(), outputs->size());
  for (const Output& o : *outputs) {
    EXPECT_DOUBLE_EQ(o.scale, GetParam().scale) << o.name;
    // The logical size is 1280x720 in both cases, whatever the scale, so the mode has to grow with
    // it: 2560 pixels wide at 2 and 1920 at 1.5.
    EXPECT_EQ(o.logical.size.width, 1280) << o.name;
    EXPECT_EQ(o.logical.size.height, 720) << o.name;
  }
  for (const InfoOutput& e : expected) {
    EXPECT_EQ(e.logicalWidth, 1280);
    // Checks wayland-info's own figures for the same ratio, for example 1920 / 1280 = 1.5. A mode
    // that was not found leaves modeWidth at 0 and fails here.
    EXPECT_DOUBLE_EQ(e.modeWidth / e.logicalWidth, GetParam().scale);
  }
}

INSTANTIATE_TEST_SUITE_P(Compositors, IntegerAndFractionalScales,
                         ::testing::Values(ScaleCase{CompositorKind::weston, 2.0, 1},
                                           ScaleCase{CompositorKind::kwin, 1.5, 2}),
                         [](const auto& test) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, hence 1_5 for 1.5.
                           return test.param.kind == CompositorKind::weston ? std::string("westonAt2")
                                                                            : std::string("kwinAt1_5");
                         });

}  // namespace
