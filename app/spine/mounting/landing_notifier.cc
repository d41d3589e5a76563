/*
 * Counts the landings that are full or kept, then posts a notification for each one that
 * freshLandings picks out with the help of told_, unless the setting or the system holds it back.
 */
#include "app/spine/mounting/landing_notifier.h"

#include "app/spine/landings/landing_notices.h"

namespace pelk::mounting {

void LandingNotifier::announce(const std::vector<app::LandingLine>& lines) {
  // Recounted from zero over all lines, fresh or not, so repeated calls do not add up.
  held_ = 0;
  for (const app::LandingLine& line : lines) {
    if (line.state == app::LandingLine::State::full || line.state == app::LandingLine::State::kept) ++held_;
  }
  for (size_t at : app::freshLandings(lines, told_)) {
    const app::LandingLine& line = lines[at];
    const bool full = line.state == app::LandingLine::State::full;
    // A full line is announced even with the setting off; the setting silences only the others.
    if (!full && defaults_.boolValue(kSettingKey) == false) {
      log_.log("landing: not announced (turned off in Settings); the Transfers row still says it");
      continue;
    }
    const std::string title = app::landingNoticeTitle(line);
    log_.log("landing: told the user %{public}s", title);
    QVariantMap info;
    if (full) info.insert(kDiskRoomKey, 0);
    // Copies kept of files not known all carry file id 0: each keeps a banner of its own.
    const std::string copy = line.fileID == 0 && line.state == app::LandingLine::State::kept ? "/" + line.why : "";
    // For share Docs, file 7 gives an id ending in Docs/7; a kept copy with file id 0 and why "x"
    // ends in Docs/0/x.
    const Notice notice{"com.omberlux.pelkos.landing." + line.share + "/" + std::to_string(line.fileID) + copy, title,
                        app::landingNoticeBody(line), info};
    if (auto refused = postWhenAllowed(centre_, notice)) {
      log_.log("landing: not announced (notifications not allowed%{public}s); the Transfers row still says it",
               *refused);
    }
  }
}

}  // namespace pelk::mounting
