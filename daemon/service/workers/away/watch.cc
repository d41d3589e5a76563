/*
 * Keeps one record per drive root in a process-wide map and runs each access as a callback under
 * one mutex, so a callback must not call these functions again.
 */
#include "daemon/service/workers/away/watch.h"

namespace pelk::service::away {

namespace {

struct Table {
  std::mutex lock;
  std::optional<std::unordered_map<std::string, Watch>> drives;
};

// Allocated once and never freed, so a thread still running at process exit does not meet a
// destroyed table.
Table& table() {
  static Table* t = new Table();
  return *t;
}

}  // namespace

void with(const std::string& root, const std::function<void(Watch&)>& use) {
  Table& t = table();
  std::lock_guard guard(t.lock);
  if (!t.drives) t.drives.emplace();
  use((*t.drives)[root]);
}

bool say_once(const std::string& root, Said kind) {
  return with_result(root, [&](Watch& w) { return w.said.insert(static_cast<uint8_t>(kind)).second; });
}

void forget(const std::string& root, Said kind) {
  with(root, [&](Watch& w) { w.said.erase(static_cast<uint8_t>(kind)); });
}

}  // namespace pelk::service::away
