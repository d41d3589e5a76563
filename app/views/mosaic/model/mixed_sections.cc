/*
 * Sorts a page's items into folders, pictures and other files in one pass, keeping indexes rather
 * than copies, and titles the groups by what they hold. Two small helpers give the row height to
 * aim for and the number of columns that fit.
 */
#include "app/views/mosaic/model/mixed_sections.h"

#include <algorithm>
#include <cmath>

#include "app/models/items/mw_kind.h"
#include "app/views/mosaic/model/mosaic_pass.h"

namespace pelk::app::views {
namespace {

bool isPicture(MWKind kind) { return kind == MWKind::video || kind == MWKind::still; }

bool isDocument(MWKind kind) {
  return kind == MWKind::document || kind == MWKind::spreadsheet || kind == MWKind::timeline;
}

}  // namespace

MixedSections mixedSections(const std::vector<MWItem>& items) {
  MixedSections out;
  bool allClips = true;
  bool allStills = true;
  bool allDocuments = true;
  for (size_t i = 0; i < items.size(); ++i) {
    const MWKind kind = kindOf(items[i]);
    // The folder test comes first, so a folder named "Takes.mov" is not counted as a clip and has
    // no say in the titles.
    if (items[i].isFolder) {
      out.folders.push_back(i);
    } else if (isPicture(kind)) {
      out.pictures.push_back(i);
      allClips = allClips && kind == MWKind::video;
      allStills = allStills && kind == MWKind::still;
    } else {
      out.files.push_back(i);
      allDocuments = allDocuments && isDocument(kind);
    }
  }
  // An empty group leaves its flags true and is titled "Clips" or "Documents", so check the group
  // before showing its title.
  out.picturesTitle = allClips ? "Clips" : allStills ? "Stills" : "Media";
  out.filesTitle = allDocuments ? "Documents" : "Files";
  return out;
}

double mixedTarget(std::optional<double> restWidth, double width) { return derivedTarget(restWidth.value_or(width)); }

int adaptiveColumns(double width, double minimum, double spacing) {
  if (!(width > 0) || !(minimum > 0)) return 1;
  // Each column but the last brings a gap, so one gap is added to the width: 520 gives 528 / 264 =
  // 2 columns, and 519 gives 1.
  const double fit = std::floor((width + spacing) / (minimum + spacing));
  // The cap comes before the cast, since a huge width would not fit an int.
  return std::max(1, static_cast<int>(std::min(fit, 10'000.0)));
}

}  // namespace pelk::app::views
