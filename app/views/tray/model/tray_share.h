// TrayShare's rules: what the share tab shows of the links a person sent, by where the links stand.
// The links themselves belong to the share links' own model; the tray reads only each link's life
// (and, in its view, its id).
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/share_link.h"
#include "app/models/share_phase.h"

namespace pelk::app::views {

// How many live links the tab lists before the "All links" row.
inline constexpr size_t kShareRowsShown = 6;

inline constexpr const char* kShareOffline = "You\u2019re offline. These links still open for the people who have them.";

struct TrayEmptyText {
  std::string symbol;
  std::string title;
  std::string message;
  bool operator==(const TrayEmptyText&) const = default;
};

struct TrayShareLayout {
  bool offline = false;                 // the offline label heads the tab
  std::optional<TrayEmptyText> empty;   // the empty state, under the offline label when there is one
  std::vector<size_t> rows;             // positions in the links of those listed, in order
  std::optional<std::string> allLinks;  // the "All links" row's detail; none without the row
  bool operator==(const TrayShareLayout&) const = default;
};

// The tab for a phase, its message and the lives of all the links in the order to show. A failure
// shows its message; a denial's is not shown. "All links" counts every link, ended ones too.
TrayShareLayout trayShareLayout(SharePhase phase, std::string_view message, const std::vector<LinkLife>& links);

}  // namespace pelk::app::views
