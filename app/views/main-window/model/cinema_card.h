#pragma once
// What the player page says about its clip: the title pill's text, and the card it shows in place
// of the picture when there is no player. Another device still uploading the clip comes first,
// mounted or not, and offers nothing to press; a clip in the cloud on a mounted drive offers to
// download it (the key reads "Downloading" and is off while that runs); on a drive that is not
// mounted the card says whether the bytes are here or in the cloud and offers to mount it.
//
// Thread-safety: pure functions.

#include <string>
#include <string_view>

#include "app/models/items/mw_item.h"

namespace pelk::app::views {

struct CinemaCard {
  enum class Key { none, download, mount };

  std::string headline;  // the item's name and where it is
  std::string line;
  Key key = Key::none;
  std::string keySymbol;
  std::string keyTitle;
  bool keyEnabled = true;

  bool operator==(const CinemaCard&) const = default;

  static CinemaCard make(const MWItem& item, bool mounted);
};

// "none", "download", "mount".
std::string_view rawValue(CinemaCard::Key key);

// The clip's name without its extension for a video or a still (the whole name otherwise), " · "
// and the folder's name.
std::string cinemaTitle(const MWItem& item, const std::string& folder);

}  // namespace pelk::app::views
