// The window's settings, account and drive places used as a person would, through the real
// program, daemon and SMB server: pelk-places-scenario signs in through the tray, opens the
// settings from the account menu, collects diagnostics from Support, opens the Account place from
// the tray, opens a drive's place from its row in the tray and its On this device tab, and gives
// the mounted drive a colour.
#include "app/spine/testing/person_scenario_test.h"

namespace {

TEST(PlacesAsAPerson, SettingsAndSupportFromTheAccountMenuTheAccountPlaceAndADrivesPlaceFromTheTray) {
  pelk::spine::testing::runPersonScenario(PELK_PLACES_SCENARIO, "places",
                                          {"the On this device tab shows the drive's storage card",
                                           "Studio is mounted again, its page says every device shows forest"});
}

}  // namespace
