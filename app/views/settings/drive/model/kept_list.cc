#include "app/views/settings/drive/model/kept_list.h"

#include <limits>

#include "app/services/settings/people/add_people.h"
#include "app/views/settings/drive/model/storage_card.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {

uint64_t keptTotal(const std::vector<KeptFolder>& folders) {
  uint64_t total = 0;
  for (const KeptFolder& f : folders) {
    if (f.bytes > std::numeric_limits<uint64_t>::max() - total) return std::numeric_limits<uint64_t>::max();
    total += f.bytes;
  }
  return total;
}

std::string keptSummary(const std::vector<KeptFolder>& folders) {
  return countOf(static_cast<int64_t>(folders.size()), "folder", "folders") + " \u00B7 " + cardBytes(keptTotal(folders));
}

std::vector<KeptFolder> visibleFolders(const std::vector<KeptFolder>& folders, std::string_view filter) {
  if (filter.empty()) return folders;
  std::vector<KeptFolder> shown;
  for (const KeptFolder& f : folders)
    if (containsFolded(f.name, filter)) shown.push_back(f);
  return shown;
}

std::string keptRowTitle(const KeptFolder& folder) {
  // The name is isolated and the line starts left to right: a right-to-left name would otherwise
  // turn the whole title around, its size before it and the row set to the far edge.
  return "\u200E\u2068" + shownName(folder.name) + "\u2069 \u00B7 " + cardBytes(folder.bytes);
}

bool keptShowsFilter(size_t folders) { return folders >= kKeptFilterFrom; }
bool keptScrolls(size_t visibleRows) { return visibleRows >= kKeptScrollFrom; }

}  // namespace pelk::app::views
