// The desktop's button-layout setting as the chrome reads it, over the forms desktops write and
// the ones a person can type into the setting by hand.
#include "app/views/main-window/chrome/button_layout.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

constexpr WindowButton C = WindowButton::close;
constexpr WindowButton N = WindowButton::minimise;
constexpr WindowButton X = WindowButton::maximise;

struct Case {
  const char* setting;
  ButtonLayout expected;
};

TEST(ButtonLayout, ReadsEachSideInItsOrder) {
  const Case cases[] = {
      {"appmenu:close", {{}, {C}}},
      {"close,minimize,maximize:", {{C, N, X}, {}}},
      {":minimize,maximize,close", {{}, {N, X, C}}},
      {"close:minimize,maximize", {{C}, {N, X}}},
      {"icon:minimize,maximize,close", {{}, {N, X, C}}},
      {"menu,spacer:close", {{}, {C}}},
      {"close,maximize,minimize", {{C, X, N}, {}}},  // no colon: all on the left
      {"", {{}, {}}},
      {":", {{}, {}}},
      {"appmenu", {{}, {}}},
      {" close , minimize :  maximize ", {{C, N}, {X}}},
      {"close,,minimize:", {{C, N}, {}}},
      {"Close,MINIMIZE:shade,sticky", {{}, {}}},  // names are the desktop's, lower case
      {"close,close:close,minimize", {{C}, {N}}},  // a button keeps its first place
      {"minimize:close:maximize", {{N}, {C, X}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseButtonLayout(c.setting), c.expected) << '"' << c.setting << '"';
  }
}

TEST(ButtonLayout, TheDesktopsOwnChoiceIsCloseAloneOnTheRight) {
  EXPECT_EQ(parseButtonLayout(kDesktopButtonLayout), (ButtonLayout{{}, {C}}));
}

}  // namespace
}  // namespace pelk::app::views
