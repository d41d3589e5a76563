/*
 * Turns an item or a page into a list of menu entries whose closures carry copies of what they
 * need. Entries that do not apply are either left out or kept but disabled, and a missing verb
 * becomes a closure that does nothing. "Make online only…" is the one entry that goes through the
 * MenuConfirm before its verb runs.
 */
#include "app/views/main-window/model/context_menus.h"

#include "app/models/items/mw_kind.h"

namespace pelk::app::views {
namespace {

// A verb's action with the item bound, or nothing when the verb is absent.
std::function<void()> bound(const std::function<void(const MWItem&)>& verb, const MWItem& item) {
  // Calling an empty std::function throws std::bad_function_call, so an absent verb is replaced by
  // a closure that can be run.
  if (!verb) return [] {};
  return [verb, item] { verb(item); };
}

std::string shareTitle(bool soon) { return soon ? "Share (coming soon)" : "Share\u2026"; }

}  // namespace

MenuConfirm confirmThrough(ConfirmAsking* host) {
  if (!host) {
    return [](const SettingsConfirm&, std::function<void()> then) { then(); };
  }
  // The host is held as a bare pointer and copied along into the menu's entries, so it must
  // outlive them all.
  return [host](const SettingsConfirm& question, std::function<void()> then) {
    host->ask(question, [then = std::move(then)](ConfirmAnswer answer) {
      if (answer == ConfirmAnswer::verb) then();
    });
  };
}

bool canKeepOffline(const MWItem& item) {
  // Unknown residency wins over the badge, so such a folder is offered even when its badge says
  // keptOffline.
  if (item.isFolder) return item.residencyUnknown || item.badge != Badge::keptOffline;
  return item.badge != Badge::keptOffline && item.badge != Badge::downloading && item.badge != Badge::uploading &&
         item.badge != Badge::remoteUpload;
}

std::vector<MenuEntry> itemMenuEntries(const MWItem& item, const MWItemVerbs& verbs, const MenuConfirm& confirm) {
  const bool remote = item.badge == Badge::remoteUpload;
  const bool video = !item.isFolder && kindOf(item) == MWKind::video;
  std::vector<MenuEntry> out;

  MenuEntry open = MenuEntry::verb("open", video ? "Play" : "Open",
                                   item.isFolder ? "folder" : video ? "play" : "arrow.up.forward.app",
                                   item.isFolder || !remote, bound(verbs.open, item));
  open.shortcut = "Return";
  out.push_back(std::move(open));
  if (!item.isFolder) {
    out.push_back(MenuEntry::verb("details", "Show details", "info.circle", true, bound(verbs.details, item)));
    out.push_back(MenuEntry::verb("versions", "Versions\u2026", "clock.arrow.circlepath", !remote,
                                  bound(verbs.versions, item)));
  }
  out.push_back(MenuEntry::verb("reveal", "Show in Files", "macwindow", static_cast<bool>(verbs.reveal),
                                bound(verbs.reveal, item)));
  out.push_back(MenuEntry::divider("-residency"));
  // An entry that only informs: it is disabled and its action does nothing. When the residency is
  // unknown there is no state to name.
  if (!item.residencyUnknown) {
    out.push_back(MenuEntry::verb("state", stateText(item), std::string(menuSymbol(item.badge)), false, [] {}));
  }
  out.push_back(MenuEntry::verb("keep", "Keep offline", "checkmark.circle", canKeepOffline(item),
                                bound(verbs.keepOffline, item)));
  // A file qualifies only with one of these two badges, so one that is uploading or downloading
  // does not. A folder qualifies whatever its badge.
  const bool freeable = item.isFolder || item.badge == Badge::keptOffline || item.badge == Badge::onThisMac;
  out.push_back(MenuEntry::verb(
      "online", "Make online only\u2026", "cloud", freeable,
      [item, onlineOnly = verbs.onlineOnly, confirm] {
        // The question is built when the entry is chosen, but from the captured item, so it names
        // the same item the verb will receive.
        const SettingsConfirm question =
            SettingsConfirm::makeOnlineOnly(item.name, item.badge == Badge::keptOffline, item.isFolder);
        confirm(question, [item, onlineOnly] {
          if (onlineOnly) onlineOnly(item);
        });
      }));
  out.push_back(MenuEntry::divider("-send"));
  out.push_back(MenuEntry::verb("share", shareTitle(verbs.shareSoon), "square.and.arrow.up", !verbs.shareSoon,
                                bound(verbs.share, item)));
  return out;
}

std::vector<MenuEntry> driveMenuEntries(const MWPage& page, const MWActions& act, std::function<void()> share) {
  if (!page.drive) return {};
  std::vector<MenuEntry> out;
  out.push_back(MenuEntry::verb("finder", "Open in Files", "macwindow", true, [reveal = act.reveal] {
    // An empty optional asks for the page itself rather than an item in it.
    if (reveal) reveal(std::nullopt);
  }));
  // An empty trail means the drive's root, where there is no folder to share.
  if (!page.trail.empty()) {
    out.push_back(MenuEntry::verb("share", shareTitle(act.shareSoon), "square.and.arrow.up", !act.shareSoon,
                                  share ? std::move(share) : std::function<void()>([] {})));
  }
  out.push_back(MenuEntry::divider("-settings"));
  out.push_back(MenuEntry::verb("settings", "Drive settings\u2026", "gearshape", true,
                                [show = act.show, id = page.drive->id] {
                                  if (show) show(WindowAsk{WindowAsk::Drive{id, DriveTab::general}});
                                }));
  return out;
}

}  // namespace pelk::app::views
