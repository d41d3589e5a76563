/*
 * Collects the detail parts in order, drive name first, and joins them in one last step, so a part
 * that was left out leaves no stray separator behind.
 */
#include "app/views/main-window/model/share_subject.h"

#include <vector>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    // The test is on the text so far, not the index, so empty leading parts add no separator.
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

}  // namespace

ShareSubject shareSubject(const MWPage& page, const std::optional<MWItem>& item) {
  ShareSubject s;
  std::vector<std::string> detail;
  if (page.drive) detail.push_back(page.drive->name);
  if (!item) {
    s.name = title(page);
    detail.push_back(line(page));
    s.kind = MWKind::folder;
  } else {
    s.name = item->name;
    // The byte count stops at the largest signed 64-bit count itself.
    if (!item->isFolder) detail.push_back(byteCountText(item->size));
    s.kind = kindOf(*item);
  }
  s.detail = joined(detail);
  return s;
}

}  // namespace pelk::app::views
