/*
 * Turns a page and an item into the names leading to it, which pathUnder joins below a root, and
 * builds poster keys separately.
 */
#include "app/views/main-window/model/item_files.h"

#include <charconv>

namespace pelk::app::views {

std::vector<std::string> pathComponents(const MWPage& page, const std::optional<MWItem>& item) {
  std::vector<std::string> out;
  for (const MWCrumb& crumb : item ? crumbs(item->id, page) : page.trail) out.push_back(crumb.name);
  if (item) out.push_back(item->name);
  return out;
}

std::string pathUnder(const std::string& root, const std::vector<std::string>& components) {
  // "/d//" with "a" gives "/d/a". The size test keeps a lone "/", which then gives "/a" and not
  // "//a".
  std::string out = root;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  for (const std::string& c : components) {
    if (out.empty() || out.back() != '/') out += '/';
    out += c;
  }
  return out;
}

std::string posterCacheKey(const std::string& driveID, const MWItem& item) {
  // Milliseconds become seconds: 1500 gives "1.5", while 2000 prints as "2" and gets its ".0"
  // below.
  const double seconds = item.modified ? static_cast<double>(*item.modified) / 1000.0 : 0.0;
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
  std::string mtime = ec == std::errc() ? std::string(text, end) : std::string("0");
  if (mtime.find('.') == std::string::npos) mtime += ".0";
  return driveID + "/" + std::to_string(item.id) + "/" + std::to_string(item.size) + "/" + mtime;
}

}  // namespace pelk::app::views
