/*
 * Sums up the transfer rows for the pill: the activity plan groups them, the first group of each
 * kind becomes a direction, and the insets follow from which groups exist. The percentage is taken
 * over all rows, not per group, so rows needing the person weigh in it too.
 */
#include "app/views/tray/model/transfers_pill.h"

#include <algorithm>
#include <cmath>

#include "app/models/tray_activity_plan.h"

namespace pelk::app::views {

namespace {

// The rows' sizes summed, held at the largest count rather than wrapping.
uint64_t total(const std::vector<models::Transfer>& rows) {
  uint64_t sum = 0;
  // Compares with the room left before adding, since the sum itself would already have wrapped.
  for (const models::Transfer& row : rows) sum = row.size > UINT64_MAX - sum ? UINT64_MAX : sum + row.size;
  return sum;
}

}  // namespace

TransfersPill TransfersPill::make(const std::vector<models::Transfer>& rows) {
  const TrayActivityPlan plan = TrayActivityPlan::make(rows);
  TransfersPill pill;
  for (const TrayActivityPlan::Group& group : plan.groups) {
    std::optional<Direction>& side = group.kind == TrayActivityPlan::Kind::up ? pill.up : pill.down;
    if (side) continue;  // the first group of each kind
    side = Direction{static_cast<int>(group.rows.size()), group.fraction(), 0};
  }
  if (pill.down && pill.up) pill.down->lead = kTransfersPillGap;
  pill.attention = static_cast<int>(plan.attention.size());
  pill.attentionLead = pill.up || pill.down ? kTransfersPillGap : 0;
  const uint64_t all = total(rows);
  if (all > 0) {
    // Capping at the total keeps the unsigned all - left from wrapping. With 1 of 1000 bytes left,
    // 99.9 is cut to 99.
    const uint64_t left = std::min(all, bytesLeft(rows));
    pill.percent = static_cast<int>(std::trunc(static_cast<double>(all - left) / static_cast<double>(all) * 100));
  }
  return pill;
}

std::string needYouText(int count) { return std::to_string(count) + " need" + (count == 1 ? "s" : "") + " you"; }

std::string movingText(int rows) { return rows > 0 ? std::to_string(rows) + " moving" : std::string(); }

}  // namespace pelk::app::views
