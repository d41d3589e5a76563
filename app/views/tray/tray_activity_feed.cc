#include "app/views/tray/tray_activity_feed.h"

#include "app/spine/landings/clear_never_landed.h"
#include "app/views/tray/model/tray_row_texts.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

TrayActivityFeed::TrayActivityFeed(models::Transfers* transfers, const mounting::Drives* drives, Act act,
                                   QObject* parent)
    : QObject(parent), transfers_(transfers), drives_(drives), act_(std::move(act)) {
  if (drives_) connect(drives_, &mounting::Drives::waitingChanged, this, &TrayActivityFeed::waitingChanged);
  connect(transfers_, &models::Transfers::rowsChanged, this, [this] { readRows(); });
  connect(transfers_, &models::Transfers::elsewhereChanged, this, [this] { readElsewhere(); });
  connect(transfers_, &models::Transfers::openElsewhereChanged, this, &TrayActivityFeed::openElsewhereChanged);
  connect(transfers_, &models::Transfers::noteChanged, this, &TrayActivityFeed::noteChanged);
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
  if (a && act_) act_(row.value(), *a);
}

void TrayActivityFeed::clearNeverLanded(const QString& choice) {
  std::optional<ClearChoice> chosen;
  if (choice == QStringLiteral("keepBeside")) chosen = ClearChoice::keepBeside;
  if (choice == QStringLiteral("discard")) chosen = ClearChoice::discard;
  if (!chosen) return;
  std::vector<LandingLine> lines;
  for (const models::Transfer& t : transfers_->rows()) {
    if (t.landing) lines.push_back(*t.landing);
  }
  const Cleared cleared = app::clearNeverLanded(lines, *chosen);
  desktop::AppLogger log = desktop::appLogger("landing");
  log.log("landing: %{public}s",
          std::string(*chosen == ClearChoice::keepBeside ? "kept beside " : "discarded ") +
              std::to_string(cleared.cleared) + " copy(ies) of saves that never reached the drive");
  for (const std::string& failure : cleared.failures) log.log("landing: %{public}s", failure);
}

}  // namespace pelk::app::views
