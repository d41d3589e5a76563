/*
 * Picks which of an error's two texts is the headline, then signals `changed` and `brought` only
 * once both texts and the flag are set.
 */
#include "app/updates/update_error_notice.h"

namespace pelk::app::updates {

void UpdateErrorNotice::show(const QString& description, const QString& suggestion) {
  dismiss();
  message_ = suggestion.isEmpty() ? QStringLiteral("Update Error!") : description;
  informative_ = suggestion.isEmpty() ? description : suggestion;
  shown_ = true;
  emit changed();
  emit brought();
}

void UpdateErrorNotice::dismiss() {
  if (!shown_) return;
  shown_ = false;
  emit changed();
}

}  // namespace pelk::app::updates
