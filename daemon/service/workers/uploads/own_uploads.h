// This machine's uploads in progress, as the presence report carries them to other machines: new
// files of at least 64 MiB whose manifest is still owed, at most 32 of them, each name sealed with
// the drive key so the gateway never sees it.
//
// Thread-safety: runs on the presence worker's thread, on its own index connection.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/change_stamp.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/presence.h"
#include "daemon/service/workers/uploads/upload_tracks.h"

namespace pelk::service::uploads {

inline constexpr int64_t kReportedMinSize = 67108864;
inline constexpr size_t kReportedAtMost = 32;
inline constexpr size_t kNameAtMost = 255;

// The instants a report is made at: unix ms for "since", the monotonic clock for idleness.
struct Now {
  uint64_t unix_ms = 0;
  Clock::time_point instant{};
};

// What the index answered at the last look, and where it stood then.
struct HereSeen {
  index::ChangeStamp at;
  std::vector<index::uploads::UploadingHere> here;
  bool more = false;
};

// The reports to send, or none when the index cannot say which uploads are under way. With `seen`,
// an index that has not moved since the look it holds is not asked again (the presence worker
// looks every second, and a drive at rest changes nothing between looks); each answer read is
// kept there.
std::optional<std::vector<gateway::UploadReport>> mine(index::Index& index, const cipher::Key& key, Tracks& tracks,
                                                       const std::string& label, Now now,
                                                       std::optional<HereSeen>* seen = nullptr);

// The same, from what the index gave: its uploads in its order and whether more were owed than it
// looked through.
std::vector<gateway::UploadReport> reports_of(const std::vector<index::uploads::UploadingHere>& here, bool more,
                                              const cipher::Key& key, Tracks& tracks, const std::string& label,
                                              Now now);

// Whether two report lists are the same for sending: idleness and "since" aside.
bool same(const std::vector<gateway::UploadReport>& a, const std::vector<gateway::UploadReport>& b);

}  // namespace pelk::service::uploads
