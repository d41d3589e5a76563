#pragma once
// What the window's transfers pill sums up of this device's transfer rows, split as the tray's
// activity plan splits them: the uploads and the downloads under way (how many, and how far each
// set has come), how many rows need the person ("1 needs you", "3 need you"), and the whole
// percentage done of every row; and the tray's count of rows moving. Each group after the first
// shown stands 12 points off the one before; the percentage always does. Rows holding no bytes
// count as done and give no percentage.
//
// Thread-safety: pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/transfer.h"

namespace pelk::app::views {

inline constexpr double kTransfersPillGap = 12;

struct TransfersPill {
  struct Direction {
    int count = 0;
    double fraction = 1;  // done over total, 1 for rows without bytes
    double lead = 0;      // the inset before its mark
    bool operator==(const Direction&) const = default;
  };

  std::optional<Direction> up;
  std::optional<Direction> down;
  int attention = 0;
  double attentionLead = 0;
  std::optional<int> percent;  // only when the rows hold bytes
  bool operator==(const TransfersPill&) const = default;

  static TransfersPill make(const std::vector<models::Transfer>& rows);
};

// n + " need" + "s" for one + " you".
std::string needYouText(int count);

// The transfers tray's count line: n + " moving", empty for none.
std::string movingText(int rows);

}  // namespace pelk::app::views
