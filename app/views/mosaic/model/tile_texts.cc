/*
 * Builds a tile's words and cover choice from an item or a folder's summary. The badge and the
 * spoken label take running times through one helper, so neither gives a still a duration, and the
 * badge and the file card share one percent text. The folder functions take a null summary and
 * fall back to the plain folder symbol and wording.
 */
#include "app/views/mosaic/model/tile_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/design/labels/meter.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/models/items/item_texts.h"
#include "app/models/items/mw_kind.h"
#include "app/models/items/path_names.h"
#include "app/models/items/residency_mark.h"
#include "app/models/open_elsewhere_line.h"

namespace pelk::app::views {

namespace {

bool isPicture(const MWItem& item) {
  const MWKind kind = kindOf(item);
  return kind == MWKind::video || kind == MWKind::still;
}

// A running time only a clip shows.
std::optional<double> clipDuration(const MWItem& item, std::optional<double> duration) {
  return kindOf(item) == MWKind::video ? duration : std::nullopt;
}

}  // namespace

bool isLocalPicture(const MWItem& item) { return isPicture(item) && isOnDevice(item); }

bool showsChrome(const MWItem& item, bool hovering, bool selected, std::optional<uint64_t> forcedHover) {
  // An empty forced hover never equals an id, so it forces nothing.
  return !isLocalPicture(item) || hovering || selected || forcedHover == item.id;
}

std::string tileName(const MWItem& item) { return isPicture(item) ? nameWithoutExtension(item.name) : item.name; }

std::optional<std::string> progressText(std::optional<double> progress) {
  // Tested before the clamp, which would let NaN through and turn infinity into 100%.
  if (!progress || !std::isfinite(*progress)) return std::nullopt;
  return std::to_string(design::truncatedPercent(std::clamp(*progress, 0.0, 1.0))) + "%";
}

std::string tileBadgeText(const MWItem& item, std::optional<double> duration) {
  // Progress comes first, so a clip in transfer shows its percent and gets its running time back
  // once progress is gone.
  if (auto percent = progressText(item.progress)) return *percent;
  if (auto time = clipDuration(item, duration)) return durationText(*time);
  return {};
}

std::string tileSpokenLabel(const MWItem& item, std::optional<double> duration) {
  std::string label = item.name;
  if (auto time = clipDuration(item, duration)) label += ", " + durationText(*time) + " long";
  // Leaving the badge out avoids speaking a residency that is not known yet.
  if (!item.residencyUnknown) label += ", " + std::string(badgeText(item.badge));
  return label;
}

std::string fileCardDetail(const MWItem& item) {
  // Who has the file open replaces the whole line, kind and size included.
  if (item.openBy) return line(*item.openBy);
  const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const std::optional<std::string> percent = progressText(item.progress);
  // The size is unsigned, so one above the largest signed 64-bit value is held at that value.
  return joinedParts({kindName(item), percent ? *percent : byteCountText(std::min(item.size, largest))});
}

CoverForm coverForm(const MWFolderSummary* summary) {
  if (!summary || summary->cover.empty()) return CoverForm::symbol;
  // Four posters need four covers; with two or three the square shows one.
  return summary->cover.size() >= 4 ? CoverForm::fourPosters : CoverForm::onePoster;
}

std::string_view coverSymbol(const MWFolderSummary* summary) {
  // A summary may lack a dominant kind, so both are tested before the kind is read.
  return summary && summary->kind ? kindSymbol(*summary->kind) : kindSymbol(MWKind::folder);
}

std::string folderSquareLine(const MWFolderSummary* summary) { return summary ? line(*summary) : "Folder"; }

std::string folderSquareLabel(std::string_view name, const MWFolderSummary* summary) {
  std::string label = std::string(name) + ", folder";
  if (summary) label += ", " + line(*summary);
  return label;
}

}  // namespace pelk::app::views
