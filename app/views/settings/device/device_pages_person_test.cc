// The device's settings pages used as a person would, through the real program, daemon and SMB
// server: pelk-device-pages-scenario signs in through the tray, opens the settings from the
// account menu, picks the dark appearance on General (the window and the tray turn dark on the
// screen), opens Storage and moves the limit with an upload waiting, confirmed on the safeguard
// card, and signs this device out from the Account page.
#include "app/spine/testing/person_scenario_test.h"

namespace {

TEST(DevicePagesAsAPerson, GeneralsDarkStorageAndSigningOutFromTheAccountPage) {
  pelk::spine::testing::runPersonScenario(PELK_DEVICE_PAGES_SCENARIO, "pages",
                                          {"the card's Set the limit is pressed", "signed out, the tray offers Sign in"});
}

}  // namespace
