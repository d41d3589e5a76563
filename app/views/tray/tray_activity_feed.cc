/*
 * Turns what the transfers model publishes into lists of QVariants that QML can read, and carries
 * the tab's choices back. The two row lists are converted once per model signal and kept, so their
 * getters only hand out the copy, while the waiting line is built from the drive list at each
 * call. Row actions leave through the handler given at construction.
 */
#include "app/views/tray/tray_activity_feed.h"

#include "app/models/never_landed_clear.h"
#include "app/models/tray_row_texts.h"

namespace pelk::app::views {

TrayActivityFeed::TrayActivityFeed(models::Transfers* transfers, const mounting::Drives* drives, Act act,
                                   QObject* parent)
    : QObject(parent), transfers_(transfers), drives_(drives), act_(std::move(act)) {
  if (drives_) connect(drives_, &mounting::Drives::waitingChanged, this, &TrayActivityFeed::waitingChanged);
  connect(transfers_, &models::Transfers::rowsChanged, this, [this] { readRows(); });
  connect(transfers_, &models::Transfers::elsewhereChanged, this, [this] { readElsewhere(); });
  connect(transfers_, &models::Transfers::openElsewhereChanged, this, &TrayActivityFeed::openElsewhereChanged);
  connect(transfers_, &models::Transfers::noteChanged, this, &TrayActivityFeed::noteChanged);
  // The signals tell only of later changes; without this first fill, rows the model already holds
  // would stay unseen until its next one.
  readRows();
  readElsewhere();
}

QString TrayActivityFeed::waitingLine() const {
  if (!drives_) return {};
  return QString::fromStdString(drives_->waiting().line().value_or(""));
}

void TrayActivityFeed::readRows() {
  QVariantList rows;
  rows.reserve(static_cast<qsizetype>(transfers_->rows().size()));
  for (const models::Transfer& t : transfers_->rows()) rows.push_back(QVariant::fromValue(TrayTransferValue(t)));
  // The new list is in place before the signal, since a binding reads the getter again as soon as
  // it fires.
  rows_ = std::move(rows);
  emit rowsChanged();
}

void TrayActivityFeed::readElsewhere() {
  QVariantList rows;
  for (const models::UploadFromElsewhere& u : transfers_->elsewhere()) rows.push_back(QVariant::fromValue(TrayElsewhereValue(u)));
  elsewhere_ = std::move(rows);
  emit elsewhereChanged();
}

void TrayActivityFeed::act(const TrayTransferValue& row, const QString& action) {
  const auto a = transferActionFromRaw(action.toStdString());
  // Both tests are needed: an unknown action has no value to pass, and calling an empty
  // std::function throws.
  if (a && act_) act_(row.value(), *a);
}

void TrayActivityFeed::clearNeverLanded(const QString& choice) {
  clearListedNeverLanded(transfers_->rows(), choice.toStdString());
}

}  // namespace pelk::app::views
