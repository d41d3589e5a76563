// The file manager's questions and the Settings… command used as a person would, through the
// real program, daemon and SMB server: pelk-settings-scenario hands a confirm-online-only link to
// a second start, presses Make Online Only in the question's window and hears the answer on the
// session bus; has nine more questions closed by the desktop as Alt+F4 closes a window, each later
// one still asked, and answers a tenth, which alone is heard; opens a file's versions from a
// versions link, and opens the settings with Ctrl+,.
#include "app/spine/testing/person_scenario_test.h"

namespace {

TEST(SettingsAsAPerson, TheQuestionsWindowAnswersTheVersionsOpenAndCtrlCommaOpensTheSettings) {
  pelk::spine::testing::runPersonScenario(
      PELK_SETTINGS_SCENARIO, "settings",
      {"after nine closed questions the tenth's Make Online Only is heard, and nothing for the closed ones",
       "the sidebar lists General, Storage, Updates and Support"});
}

}  // namespace
