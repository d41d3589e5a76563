// LandingNotifier: tells the person of saves the SMB server cannot finish landing by itself, a
// landing waiting for room on this device or kept aside because its file left the drive, once per
// landing and state, a kept copy once however often the board lists it again (freshLandings). A
// landing waiting for room is told whatever the settings; another is not announced when the
// defaults' "notify.saveLanded" is present and false, though it is still marked told. Each
// landing's notice has a fixed identifier, so a later state replaces the earlier banner; copies
// kept of files not known (file id 0) each have their own. The told set lives in memory only.
//
// The owner wires it to the transfers model's rows callback, handing it the landing lines of the
// rows each time the model has read the landings board.
//
// Thread-safety: GUI thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/spine/landings/landing_line.h"
#include "app/spine/mounting/notice_centre.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/defaults.h"

namespace pelk::mounting {

class LandingNotifier {
 public:
  LandingNotifier(NoticeCentre& centre, desktop::Defaults& defaults)
      : centre_(centre), defaults_(defaults), log_(desktop::appLogger("host")) {}

  static constexpr const char* kSettingKey = "notify.saveLanded";
  static constexpr const char* kDiskRoomKey = "com.omberlux.pelkos.diskRoom";

  void announce(const std::vector<app::LandingLine>& lines);
  const std::set<std::string>& told() const { return told_; }
  // The saves on the board at the last announce that this device keeps because they could not
  // land: its full and kept rows.
  size_t held() const { return held_; }

 private:
  NoticeCentre& centre_;
  desktop::Defaults& defaults_;
  desktop::AppLogger log_;
  std::set<std::string> told_;
  size_t held_ = 0;
};

}  // namespace pelk::mounting
