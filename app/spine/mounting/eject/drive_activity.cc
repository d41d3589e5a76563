/*
 * Fetches a drive's activity over its socket, decodes the big-endian body, and separately filters
 * decoded writes against a time the caller passes in.
 */
#include "app/spine/mounting/eject/drive_activity.h"

#include "app/spine/daemon/daemon_client.h"

namespace pelk::mounting {

namespace {

uint64_t bigEndian(app::BodyView body, size_t at, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v = (v << 8) | body[at + i];
  return v;
}

}  // namespace

std::optional<DriveActivity> decodeDriveActivity(app::BodyView body) {
  // The write count ends at byte 16, so fewer than 17 bytes cannot be read.
  if (body.size() <= 16) return std::nullopt;
  const uint64_t n = bigEndian(body, 13, 4);
  // n stays below 2^32, so 17 * n cannot overflow 64 bits; the match also bounds the reserve below
  // by the body's real size.
  if (body.size() != 17 + 17 * n) return std::nullopt;
  DriveActivity a;
  a.known = body[0] != 0;
  a.inFlight = static_cast<uint32_t>(bigEndian(body, 1, 4));
  a.quietMs = bigEndian(body, 5, 8);
  a.writes.reserve(n);
  for (size_t at = 17; at < body.size(); at += 17) {
    a.writes.push_back({bigEndian(body, at, 8), body[at + 8], bigEndian(body, at + 9, 8)});
  }
  return a;
}

std::vector<DriveActivity::Write> savingWrites(const std::vector<DriveActivity::Write>& writes, uint64_t now_ms) {
  std::vector<DriveActivity::Write> out;
  for (const auto& w : writes) {
    // The subtraction is unsigned: a since 5000 ms ahead wraps to a huge age and is not fresh.
    if ((w.intents & kIntentUnsaved) || ((w.intents & kIntentWrite) && now_ms - w.since < kFreshWriteMs)) {
      out.push_back(w);
    }
  }
  return out;
}

std::optional<DriveActivity> fetchDriveActivity(const std::string& socket_path, double seconds) {
  const app::DaemonClient client(socket_path, seconds);
  auto reply = client.request(app::DaemonOp::activity, {});
  if (!reply.ok()) return std::nullopt;
  return decodeDriveActivity(*reply);
}

std::string driveSocketPath(const desktop::AppPlaces& places, const std::string& drive_id) {
  return places.shared().drive_socket(drive_id);
}

}  // namespace pelk::mounting
