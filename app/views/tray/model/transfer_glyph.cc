/*
 * Maps a transfer row to the badge, progress and pause mark drawn for it, and a fraction to its
 * percent text; failure is tested first, so a failed row carries no progress.
 */
#include "app/views/tray/model/transfer_glyph.h"

#include <string>

#include "app/design/labels/meter.h"
#include "app/models/transfer_lines.h"
#include "app/models/tray_activity_plan.h"

namespace pelk::app::views {

TransferGlyph TransferGlyph::of(const models::Transfer& row) {
  if (showsFailure(row)) return {Badge::failed, std::nullopt, false};
  TransferGlyph glyph;
  glyph.badge = row.isUpload() || row.landing ? Badge::uploading : Badge::downloading;
  glyph.progress = models::fraction(row);
  glyph.paused = downloadWaits(row) || (row.landing && row.landing->state == models::LandingLine::State::waiting);
  return glyph;
}

long long wholePercent(double fraction) {
  // Written as a negation because NaN fails every comparison: it lands here as 0, where fraction
  // <= 0 would miss it.
  if (!(fraction > 0)) return 0;
  if (fraction >= 1) return 100;
  return design::truncatedPercent(fraction);
}

std::string percentText(double fraction) { return std::to_string(wholePercent(fraction)) + "%"; }

}  // namespace pelk::app::views
