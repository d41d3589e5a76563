#include "app/views/tray/model/tray_share.h"

#include <array>
#include <utility>

namespace pelk::app::views {
namespace {

constexpr std::array<std::pair<SharePhase, std::string_view>, 6> kPhases = {{
    {SharePhase::failed, "failed"},
    {SharePhase::denied, "denied"},
    {SharePhase::ready, "ready"},
    {SharePhase::loading, "loading"},
    {SharePhase::offline, "offline"},
    {SharePhase::unavailable, "unavailable"},
}};
constexpr std::array<std::pair<LinkLife, std::string_view>, 4> kLives = {{
    {LinkLife::live, "live"},
    {LinkLife::turnedOff, "turnedOff"},
    {LinkLife::expired, "expired"},
    {LinkLife::removed, "removed"},
}};

template <typename E, size_t N>
std::string_view nameOf(const std::array<std::pair<E, std::string_view>, N>& names, E value) {
  for (const auto& [v, name] : names)
    if (v == value) return name;
  return {};
}

template <typename E, size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, std::string_view>, N>& names, std::string_view raw) {
  for (const auto& [v, name] : names)
    if (name == raw) return v;
  return std::nullopt;
}

TrayEmptyText comingSoon() {
  return {"link", "No links yet",
          "Links and reviews you send land here, with who opened them. Links are on their way to PELK DRIVE."};
}

TrayEmptyText noLiveLinks() {
  return {"link", "No links yet", "Right-click a file in PELK DRIVE and choose Share. Links you send land here."};
}

}  // namespace

std::string_view rawValue(SharePhase phase) { return nameOf(kPhases, phase); }
std::optional<SharePhase> sharePhaseFromRaw(std::string_view raw) { return valueOf(kPhases, raw); }
std::string_view rawValue(LinkLife life) { return nameOf(kLives, life); }
std::optional<LinkLife> linkLifeFromRaw(std::string_view raw) { return valueOf(kLives, raw); }

TrayShareLayout trayShareLayout(SharePhase phase, std::string_view message, const std::vector<LinkLife>& links) {
  TrayShareLayout out;
  switch (phase) {
    case SharePhase::failed:
      out.empty = TrayEmptyText{"exclamationmark.triangle", "Links couldn\u2019t be read", std::string(message)};
      return out;
    case SharePhase::denied:
    case SharePhase::loading:
    case SharePhase::unavailable:
      out.empty = comingSoon();
      return out;
    case SharePhase::ready:
    case SharePhase::offline:
      break;
  }
  out.offline = phase == SharePhase::offline;
  size_t live = 0;
  for (size_t i = 0; i < links.size(); ++i) {
    if (links[i] != LinkLife::live) continue;
    ++live;
    if (out.rows.size() < kShareRowsShown) out.rows.push_back(i);
  }
  if (live == 0) {
    out.empty = noLiveLinks();
    return out;
  }
  out.allLinks = std::to_string(static_cast<long long>(links.size())) + " in all, with who opened them";
  return out;
}

}  // namespace pelk::app::views
