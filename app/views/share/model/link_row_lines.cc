/*
 * Chooses a row's keys and menu entries from the link's life, and words its open-now line and its
 * screen-reader name. The key and menu functions switch over the same lives and share their verbs,
 * so a change to what one life offers usually belongs in both. The newer version and the editing
 * flag count only while the link is live.
 */
#include "app/views/share/model/link_row_lines.h"

namespace pelk::app::views {

std::vector<LinkRowKey> linkRowKeys(const ShareLink& link, bool editing) {
  switch (link.life) {
    case LinkLife::live: {
      std::vector<LinkRowKey> keys;
      if (link.newer)
        keys.push_back({LinkRowVerb::update, "arrow.triangle.2.circlepath", "Update link",
                        *link.newer + " is on the drive. Update the link to send it."});
      keys.push_back({LinkRowVerb::copy, "doc.on.doc", "", "Copy link"});
      keys.push_back({LinkRowVerb::edit, "slider.horizontal.3", editing ? "Done" : "Settings", ""});
      return keys;
    }
    case LinkLife::turnedOff:
    case LinkLife::expired:
      return {{LinkRowVerb::renew, "arrow.clockwise", "Renew", ""}};
    case LinkLife::removed:
      // A removed link offers nothing: it leaves the switch for the empty list below.
      break;
  }
  return {};
}

std::vector<LinkRowEntry> linkRowMenu(const ShareLink& link, bool editing) {
  switch (link.life) {
    case LinkLife::live: {
      std::vector<LinkRowEntry> menu{{LinkRowVerb::copy, "Copy link", "link"}};
      if (link.newer) menu.push_back({LinkRowVerb::update, "Update link", "arrow.triangle.2.circlepath"});
      if (editing)
        menu.push_back({LinkRowVerb::edit, "Close link settings", "checkmark"});
      else
        menu.push_back({LinkRowVerb::edit, "Edit link settings\u2026", "slider.horizontal.3"});
      menu.push_back({LinkRowVerb::turnOff, "Turn off link\u2026", "xmark.circle", true, true});
      return menu;
    }
    case LinkLife::turnedOff:
    case LinkLife::expired:
      return {{LinkRowVerb::renew, "Renew link", "arrow.clockwise"}};
    case LinkLife::removed:
      break;
  }
  return {};
}

std::optional<std::string> openNowText(const ShareLink& link) {
  if (!link.openNow) return std::nullopt;
  // openNow is matched by email and otherwise printed as it stands, not looked up in people: with
  // two invited, Ana's email is shown rather than her name.
  if (link.people.size() == 1 && link.people.front().email == *link.openNow) return "Open now \u00b7";
  return *link.openNow + " has it open now \u00b7";
}

std::string linkRowName(const ShareLink& link) {
  return std::string(lifeWord(link.life)) + " link to " + link.item + ", " + whoLine(link);
}

}  // namespace pelk::app::views
