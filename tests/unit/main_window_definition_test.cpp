// The main window's definition where no window can show it, and the
// placement rule.
#include "app/main_window_definition.h"

#include <gtest/gtest.h>

#include <string>

#include "core/placement.h"
#include "definition_lookup.h"

namespace {

// The controls' places, captions, ids and z-order, the window's frame, its
// fonts and colours, the focus ring and what each button does are checked on
// the real window from outside (tests/e2e/) and in-process (tests/win32/);
// here, what no window shows.

TEST(MainWindowDefinition, LoadsAsItIs) {
  EXPECT_TRUE(IsLoadable(kMainWindow)) << "a duplicate id or a web panel without settings";
}

// Wine has no HTML engine, so a page's text size, script errors and offline
// state never show on the real window.
TEST(MainWindowDefinition, WebPanelSettingsNoPageCanShowHere) {
  const ControlRecord& panel = kMainWindow.controls[IndexOf(kMainWindow, "超文本浏览框2")];
  ASSERT_NE(panel.web, nullptr);
  EXPECT_EQ(panel.web->text_size_step, 2);
  EXPECT_FALSE(panel.web->silent);
  EXPECT_FALSE(panel.web->offline);
}

struct PlacementCase {
  int screen_width, screen_height;
  Rect expected;
};

void PrintTo(const PlacementCase& p, std::ostream* os) {
  *os << p.screen_width << "x" << p.screen_height;
}

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, CentresWithTruncatingDivision) {
  const PlacementCase& p = GetParam();
  const Rect r = CentredOnScreen(kMainWindow.rect, p.screen_width, p.screen_height);
  EXPECT_EQ(r.left, p.expected.left);
  EXPECT_EQ(r.top, p.expected.top);
  EXPECT_EQ(r.width, p.expected.width);
  EXPECT_EQ(r.height, p.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         testing::Values(PlacementCase{1024, 768, {328, 203, 368, 361}},
                                         PlacementCase{301, 768, {-33, 203, 368, 361}},
                                         PlacementCase{368, 361, {0, 0, 368, 361}},
                                         PlacementCase{369, 200, {0, -80, 368, 361}},
                                         PlacementCase{1920, 1080, {776, 359, 368, 361}}),
                         [](const auto& info) {
                           return "screen_" + std::to_string(info.param.screen_width) + "x" +
                                  std::to_string(info.param.screen_height);
                         });

}  // namespace
