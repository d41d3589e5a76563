/*
 * Picks the card by testing cases in a fixed order: an upload from elsewhere, then a mounted
 * drive, then everything else. Each branch fills a default-constructed card and returns, so a
 * field it leaves alone keeps its default.
 */
#include "app/views/main-window/model/cinema_card.h"

#include "app/models/items/mw_kind.h"
#include "app/models/items/path_names.h"

namespace pelk::app::views {

CinemaCard CinemaCard::make(const MWItem& item, bool mounted) {
  CinemaCard card;
  if (item.badge == Badge::remoteUpload && !item.isFolder) {
    card.headline = item.name + " is still uploading";
    card.line = stateText(item) + ". It plays once the upload finishes.";
    return card;
  }
  if (mounted) {
    const bool downloading = item.badge == Badge::downloading;
    card.headline = item.name + " is in the cloud";
    card.line = "Download to play keeps it on this device.";
    card.key = Key::download;
    card.keySymbol = "arrow.down.to.line";
    card.keyTitle = downloading ? "Downloading" : "Download to play";
    card.keyEnabled = !downloading;
    return card;
  }
  // Only the headline depends on where the bytes are. The key offers mounting either way, even for
  // a clip that would still need downloading afterwards.
  card.headline = item.name + (isOnDevice(item) ? " is on this device" : " is in the cloud");
  card.line = "Mount the drive to play it.";
  card.key = Key::mount;
  card.keySymbol = "externaldrive.badge.plus";
  card.keyTitle = "Mount to play";
  return card;
}

std::string_view rawValue(CinemaCard::Key key) {
  switch (key) {
    case CinemaCard::Key::none: return "none";
    case CinemaCard::Key::download: return "download";
    case CinemaCard::Key::mount: return "mount";
  }
  // Reached only by a value outside the enum. With no default label, a compiler's switch warning
  // can point out an enumerator added later.
  return "none";
}

std::string cinemaTitle(const MWItem& item, const std::string& folder) {
  const MWKind kind = kindOf(item);
  const std::string title =
      kind == MWKind::video || kind == MWKind::still ? nameWithoutExtension(item.name) : item.name;
  return title + " · " + folder;
}

}  // namespace pelk::app::views
