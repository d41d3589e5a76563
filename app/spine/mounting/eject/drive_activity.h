// A drive's activity report, from the daemon's operation 62 on the drive's own socket: whether any
// mount reports its requests, how many are in flight, how long all has been quiet, and the files
// held open with intents. A saving write has unsaved writes in the SMB server's scratch copy
// (0x8), or was opened for writing (0x2) less than 2000 ms ago.
// Thread-safety: pure functions, except fetchDriveActivity, which blocks on its own client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/wire_text.h"
#include "platform/desktop/app_places.h"

namespace pelk::mounting {

struct DriveActivity {
  struct Write {
    uint64_t fileID = 0;
    uint8_t intents = 0;  // 0x2 opened with write access, 0x8 unsaved writes in a scratch copy
    uint64_t since = 0;   // milliseconds since 1970 when those intents began
    bool operator==(const Write&) const = default;
  };
  bool known = false;
  uint32_t inFlight = 0;
  uint64_t quietMs = 0;
  std::vector<Write> writes;
  bool operator==(const DriveActivity&) const = default;
};

inline constexpr uint8_t kIntentWrite = 0x2;
inline constexpr uint8_t kIntentUnsaved = 0x8;
// How long a write opened for writing counts as saving.
inline constexpr uint64_t kFreshWriteMs = 2000;
// The limit of each send and receive of the eject's polls.
inline constexpr double kActivitySeconds = 0.25;

// None for a body of 16 bytes or fewer, or of any length but 17 + 17 × n.
std::optional<DriveActivity> decodeDriveActivity(app::BodyView body);
// The writes that are saving at `now_ms` (a `since` in the future is never fresh).
std::vector<DriveActivity::Write> savingWrites(const std::vector<DriveActivity::Write>& writes, uint64_t now_ms);
// Op 62 through a new client on the socket; none on any failure or an undecodable body.
std::optional<DriveActivity> fetchDriveActivity(const std::string& socket_path, double seconds);
// "drive-" + the last eight characters of the id + ".sock" in the group container.
std::string driveSocketPath(const desktop::AppPlaces& places, const std::string& drive_id);

}  // namespace pelk::mounting
