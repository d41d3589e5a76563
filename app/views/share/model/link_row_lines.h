// What a link's row offers by the link's life: its keys, its menu's entries, and the line of who
// has the link open now.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/share_link.h"

namespace pelk::app::views {

// What a key or an entry asks of the row's owner.
enum class LinkRowVerb : uint8_t { update, copy, edit, renew, turnOff };

struct LinkRowKey {
  LinkRowVerb verb;
  std::string symbol;
  std::string title;  // "" for a key of its symbol alone
  std::string help;
  bool operator==(const LinkRowKey&) const = default;
};

struct LinkRowEntry {
  LinkRowVerb verb;
  std::string title;
  std::string symbol;
  bool destructive = false;
  bool dividerBefore = false;
  bool operator==(const LinkRowEntry&) const = default;
};

// Live: Update (with a newer version), Copy, Settings ("Done" while editing); turned off or
// expired: Renew; removed: none.
std::vector<LinkRowKey> linkRowKeys(const ShareLink& link, bool editing);
// Live: "Copy link", "Update link" (with a newer version), "Close link settings" or "Edit link
// settings…", then "Turn off link…"; turned off or expired: "Renew link"; removed: none.
std::vector<LinkRowEntry> linkRowMenu(const ShareLink& link, bool editing);

// "Open now ·" when the one person the link is for is the one with it open; else "Ana has it open
// now ·"; none while nobody has it open.
std::optional<std::string> openNowText(const ShareLink& link);

// "Live link to Trailer.mov, 3 people, until Apr 2": how a screen reader names the row.
std::string linkRowName(const ShareLink& link);

}  // namespace pelk::app::views
