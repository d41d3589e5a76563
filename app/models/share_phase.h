// SharePhase: where a share screen stands — the share sheet, the links page, the tray's share tab
// and the team's people, invitation and transfer screens. `failed` and `denied` come with the
// sentence to show, which the screen's owner carries beside the phase.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelk::app::views {

enum class SharePhase : uint8_t { failed, denied, ready, loading, offline, unavailable };

// "failed", "denied", "ready", "loading", "offline", "unavailable": how views name them.
std::string_view rawValue(SharePhase phase);
std::optional<SharePhase> sharePhaseFromRaw(std::string_view raw);

}  // namespace pelk::app::views
