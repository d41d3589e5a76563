/*
 * Works out the order as a list of positions over precomputed keys; sortNewestFirst() then applies
 * that list to the items themselves.
 */
#include "app/models/items/item_order.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

#include "app/models/items/path_names.h"

namespace pelk::app::views {

std::vector<uint32_t> newestFirstOrder(const std::vector<MWItem>& items) {
  // Each key is made once: normalizing a name inside the comparison would do it n log n times.
  struct Key {
    int64_t modified;
    std::string name;
  };
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (const MWItem& item : items) {
    // An undated item gets the smallest possible time, which puts it last in a descending order.
    keys.push_back({item.modified.value_or(std::numeric_limits<int64_t>::min()), pathKey(item.name)});
  }
  std::vector<uint32_t> order(items.size());
  // Starts from 0, 1, 2 and so on, so the stable sort leaves items with equal keys in their
  // incoming order.
  std::iota(order.begin(), order.end(), uint32_t{0});
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (keys[a].modified != keys[b].modified) return keys[a].modified > keys[b].modified;
    return keys[a].name > keys[b].name;
  });
  return order;
}

void sortNewestFirst(std::vector<MWItem>& items) {
  std::vector<MWItem> sorted;
  sorted.reserve(items.size());
  // Each position occurs exactly once in the order, so no item is moved from twice.
  for (uint32_t i : newestFirstOrder(items)) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace pelk::app::views
