/*
 * Holds the drives' move progress in one map under one mutex; callbacks run with that mutex held,
 * so they must not call back into these functions.
 */
#include "daemon/service/workers/moving/progress.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pelk::service::moving {
namespace {

struct Table {
  std::mutex mu;
  std::map<std::string, Progress> drives;
};

Table& table() {
  static auto* t = new Table;
  return *t;
}

}  // namespace

void with_progress(const std::string& drive_id, const std::function<void(Progress&)>& use) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  use(t.drives[drive_id]);
}

void progress(const std::string& drive_id, bool keep, uint64_t total) {
  with_progress(drive_id, [&](Progress& p) {
    // Saved before the reset clears it: with 500 bytes moved of 9000 resident, a kept total
    // becomes 500.
    const uint64_t moved = p.done;
    p = Progress{};
    p.total = keep ? std::min(total, moved) : total;
  });
}

}  // namespace pelk::service::moving
