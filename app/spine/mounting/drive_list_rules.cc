/*
 * Derives each answer from the values passed in and calls nothing outside; the handed set is the
 * only state kept between calls.
 */
#include "app/spine/mounting/drive_list_rules.h"

#include <algorithm>

namespace pelk::mounting {

KeyHandover::Step KeyHandover::apply(const std::optional<std::set<std::string>>& waiting) {
  if (!waiting) {
    handed.clear();
    return {};
  }
  // Forgetting drives that stopped waiting makes them count as new if they wait again. With {a, b}
  // handed, waiting {b} returns {1, false}, and a later {a, b} returns {0, true}.
  std::erase_if(handed, [&](const std::string& id) { return !waiting->count(id); });
  // std::includes needs sorted ranges, which std::set provides; an empty waiting set passes and
  // returns {0, false}.
  if (std::includes(handed.begin(), handed.end(), waiting->begin(), waiting->end())) {
    return {static_cast<int64_t>(waiting->size()), false};
  }
  handed.insert(waiting->begin(), waiting->end());
  return {0, true};
}

JournalChanges journalChanges(const std::map<std::string, app::DriveInfo::Journal>& before,
                              const std::vector<app::DriveInfo>& drives) {
  JournalChanges out;
  for (const app::DriveInfo& d : drives) {
    if (!d.journal) continue;
    // Recorded on first sight too, giving the next comparison its baseline.
    out.journals[d.id] = *d.journal;
    auto was = before.find(d.id);
    if (was != before.end() && was->second != *d.journal) out.changed.push_back(d.id);
  }
  return out;
}

std::map<std::string, std::string> refusalNotes(
    const std::map<std::string, std::optional<std::vector<app::RefusedPublication>>>& by_drive) {
  std::map<std::string, std::string> notes;
  for (const auto& [id, records] : by_drive) {
    if (!records) continue;
    for (const app::RefusedPublication& r : *records) {
      if (auto note = r.note()) {
        notes.emplace(id, *note);
        break;
      }
    }
  }
  return notes;
}

}  // namespace pelk::mounting
