/*
 * Turns a row's state into its word for the file and works out its done figure from the live
 * staging record.
 */
#include "smb/adapter/board/board_row.h"

#include <algorithm>

namespace pelk::smb::adapter {

std::string_view state_word(RowState state) {
  switch (state) {
    case RowState::Finishing: return "finishing";
    case RowState::Waiting: return "waiting";
    case RowState::Full: return "full";
    case RowState::Unsure: return "unsure";
    case RowState::Kept: return "kept";
    case RowState::Unlanded: return "unlanded";
  }
  return "finishing";
}

uint64_t BoardRow::done() const {
  if (!progress) return total;
  uint64_t reached = 0;
  {
    auto stager = progress->lock();
    reached = stager->staged_end;
    if (stager->commit_progress) reached = std::max(reached, stager->commit_progress->high_water());
  }
  // Clamped after the lock is released: 150 bytes staged of a total of 100 gives 100.
  return std::min(total, reached);
}

}  // namespace pelk::smb::adapter
