// RefusalNotifier: tells the person when files the file manager asked for could not open because
// their data is not on this device and the drive cannot reach the cloud. The drive list hands it
// every poll's rows (each drive's name and reachability) and the daemon's refusal tallies by drive
// name; a drive is told of at most once every five minutes, only of refusals newer than two
// minutes, and only when its tally grew since the last notice. A drive whose reachability is not
// in trouble is forgotten, so its next refusal after trouble returns is told at once. The tables
// live in memory only.
//
// Thread-safety: GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/drive_records.h"
#include "app/spine/mounting/notice_centre.h"
#include "platform/clock.h"
#include "platform/desktop/app_log.h"

namespace pelk::mounting {

struct RefusalRow {
  std::string name;
  std::optional<app::Reach> reach;
};

class RefusalNotifier {
 public:
  RefusalNotifier(NoticeCentre& centre, platform::NanosClock monotonic)
      : centre_(centre), monotonic_(std::move(monotonic)), log_(desktop::appLogger("refusals")) {}

  // Without tallies (the request failed or its reply did not read) nothing happens.
  void consider(const std::vector<RefusalRow>& rows, const std::optional<std::map<std::string, app::Refusals>>& tallies);
  void tell(const std::string& drive, const app::Refusals& tally);

  static constexpr const char* kTitle = "Some files need a connection";
  // "“report.pdf” isn’t on this device, and Work is offline. It will open again once it
  // reconnects." for one name; "“report.pdf” and 3 more aren’t on this device, …" for more.
  static std::string body(const std::string& drive, const app::Refusals& tally);

 private:
  NoticeCentre& centre_;
  platform::NanosClock monotonic_;
  desktop::AppLogger log_;
  std::map<std::string, uint64_t> spoken_at_;  // the tally at the last notice
  std::map<std::string, int64_t> spoke_when_;  // when that notice was posted
};

}  // namespace pelk::mounting
