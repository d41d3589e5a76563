// ShareLink: one share link that was made — what it sends, to whom, until when, and what became of
// it — with the two lines a link's row shows under its item: who it reaches and how it was used.
// Dates are milliseconds since 1970, written in English in the process's time zone.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/items/mw_kind.h"
#include "app/models/link_person.h"

namespace pelk::app::views {

enum class LinkLife : uint8_t { live, turnedOff, expired, removed };

// "live", "turnedOff", "expired", "removed": how views name them.
std::string_view rawValue(LinkLife life);
std::optional<LinkLife> linkLifeFromRaw(std::string_view raw);
// The word a link's status tag shows and reads out: "Live", "Off", "Expired", "Removed".
std::string_view lifeWord(LinkLife life);

struct ShareLink {
  std::string id;
  std::string item;  // the linked file's or folder's name
  MWKind kind = MWKind::other;
  std::string place;  // where the item lives, as shown with it
  std::string url;
  LinkLife life = LinkLife::live;
  std::vector<LinkPerson> people;      // empty: anyone with the link
  std::optional<std::string> version;  // none: the item as it is
  std::optional<int64_t> ends;         // none: no end
  int64_t opens = 0;
  int64_t downloads = 0;
  std::optional<int64_t> lastOpened;
  std::optional<std::string> openNow;  // who has the item open this moment
  bool password = false;
  bool hidesDownload = false;
  std::optional<int64_t> asOf;       // when the figures were last read
  std::optional<std::string> newer;  // a newer version on the drive than the one sent
  std::string creator;               // "You" for the person looking
  bool operator==(const ShareLink&) const = default;
};

// "until Mar 5" for a live link, "ended Mar 5" otherwise; none without an end.
std::optional<std::string> endLine(const ShareLink& link);

// Who, the version, "as of" the time of day, then the state ("turned off", "the file was deleted")
// or the end, joined by ", ": "3 people, Cut 2, as of 4:10 PM, until Apr 2".
std::string whoLine(const ShareLink& link);

// "Not opened yet" (live) or "Never opened" without opens; else the opens, the downloads when
// there are any, and "last opened" a day relative to `now_ms`: "4 opens, 1 download, last opened
// Yesterday".
std::string activityLine(const ShareLink& link, int64_t now_ms);

}  // namespace pelk::app::views
