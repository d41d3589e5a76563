/*
 * Words a trashed item's detail line from its path, size and deletion time, and turns a number of
 * seconds into a caption in whole days.
 */
#include "app/models/trash_texts.h"

#include <vector>

#include "app/design/labels/relative_day.h"
#include "app/models/transfer_rows.h"
#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {

std::string trashRowDetail(const Retained& item, int64_t now_ms) {
  std::vector<std::string> parts;
  // A view into item.path, trimmed so that "/Plans/old/" yields the holder "/Plans" and not the
  // item itself.
  std::string_view path = item.path;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  // For "/a.pdf" the slash is at 0 and the holder is "/", which the check on folder leaves out.
  const std::string_view holder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash == 0 ? 1 : slash);
  const std::string folder = holder.empty() ? std::string() : models::lastPathComponent(holder);
  if (!folder.empty() && folder != "/") parts.push_back(folder);
  parts.push_back(byteCountText(item.size));
  parts.push_back(design::relativeDayText(static_cast<int64_t>(item.deletedAt), now_ms));
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

std::string keptForDaysText(uint64_t seconds) {
  // Returning here keeps a count of 0 from showing; the division rounds down, so 172'799 seconds
  // gives 1.
  if (seconds < 86'400) return "Recently deleted";
  return "Kept for " + std::to_string(seconds / 86'400) + " days";
}

}  // namespace pelk::app::views
