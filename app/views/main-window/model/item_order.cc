#include "app/views/main-window/model/item_order.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

#include "app/views/main-window/model/path_names.h"

namespace pelk::app::views {

void sortNewestFirst(std::vector<MWItem>& items) {
  // Each key is made once: normalizing a name inside the comparison would do it n log n times.
  struct Key {
    int64_t modified;
    std::string name;
  };
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (const MWItem& item : items) {
    keys.push_back({item.modified.value_or(std::numeric_limits<int64_t>::min()), pathKey(item.name)});
  }
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a].modified != keys[b].modified) return keys[a].modified > keys[b].modified;
    return keys[a].name > keys[b].name;
  });
  std::vector<MWItem> sorted;
  sorted.reserve(items.size());
  for (size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace pelk::app::views
