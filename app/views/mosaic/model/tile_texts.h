// What the mosaic's tiles show of an item besides its picture: whether a real picture of it can be
// on screen (and so whether its name hides until hover), the caption's name and badge text, the
// tile's spoken label, a file card's detail line, and a folder square's cover, line and label.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/models/items/mw_folder_summary.h"
#include "app/models/items/mw_item.h"

namespace pelk::app::views {

// A clip or still whose bytes are on this device (kept offline, on this device or uploading).
bool isLocalPicture(const MWItem& item);

// Whether a picture tile shows its name and the higher scrim: always for a tile that is not a local
// picture, otherwise while hovered, selected or named by the host's forced hover.
bool showsChrome(const MWItem& item, bool hovering, bool selected, std::optional<uint64_t> forcedHover);

// The caption's name: without its last extension for a clip or still, else the whole name.
std::string tileName(const MWItem& item);

// The whole percent of a transfer's progress with "%", truncated ("42%"); a progress outside 0 to 1
// reads at its nearer end; none for a progress that is no finite number.
std::optional<std::string> progressText(std::optional<double> progress);

// The caption's badge text: the progress while a transfer runs, else a clip's running time when
// its shape has one (a still never shows one), else empty.
std::string tileBadgeText(const MWItem& item, std::optional<double> duration);

// The tile's spoken label: the full name, a clip's running time with " long", the badge's words,
// joined with ", " ("Intro.mov, 01:05 long, On this device"). An item whose residency is not known
// yet says no badge, as it shows no mark.
std::string tileSpokenLabel(const MWItem& item, std::optional<double> duration);

// A file card's line under the name: who has it open elsewhere when someone does, else its kind,
// " · " and the transfer's percent or its size in decimal units.
std::string fileCardDetail(const MWItem& item);

// How a folder square's cover is made: the unlit field with a symbol, one poster, or four.
enum class CoverForm { symbol, onePoster, fourPosters };
CoverForm coverForm(const MWFolderSummary* summary);
// The symbol of the unlit cover: "folder" without a summary or a dominant kind, else the kind's.
std::string_view coverSymbol(const MWFolderSummary* summary);
// The line under a folder square's name: the summary's line, or "Folder" without one.
std::string folderSquareLine(const MWFolderSummary* summary);
// "<name>, folder, <line>", or "<name>, folder" without a summary.
std::string folderSquareLabel(std::string_view name, const MWFolderSummary* summary);

}  // namespace pelk::app::views
