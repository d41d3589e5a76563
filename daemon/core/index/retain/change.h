// What a delete or a rename did to the namespace and the retention store.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelk::retain {

struct Change {
  enum class Outcome { NothingRetained, Retained, NoSuchLiveItem };
  Outcome outcome = Outcome::NothingRetained;
  // The item retained (the deleted item, or the file a rename replaced); 0 unless Retained.
  int64_t retained = 0;
  std::string old_path;
  // For a delete, the old path.
  std::string new_path;
  // Conflict copies the change made: (id, drive path).
  std::vector<std::pair<int64_t, std::string>> copies;
  bool conflict = false;
};

}  // namespace pelk::retain
