#include "app/views/tray/tray_account_feed.h"

namespace pelk::app::views {

TrayAccountFeed::TrayAccountFeed(account::AccountModel* model, QObject* parent) : QObject(parent), model_(model) {
  connect(model_, &account::AccountModel::stateChanged, this, &TrayAccountFeed::accountChanged);
  connect(model_, &account::AccountModel::profileChanged, this, &TrayAccountFeed::accountChanged);
}

TrayAccountValue TrayAccountFeed::account() const {
  return TrayAccountValue(trayAccountOf(model_->state(), model_->profile(), offline_, status_));
}

bool TrayAccountFeed::canSignOut() const { return model_->state().session() != nullptr; }

void TrayAccountFeed::setOffline(bool offline) {
  if (offline == offline_) return;
  offline_ = offline;
  emit accountChanged();
}

void TrayAccountFeed::setStatus(std::optional<std::string> status) {
  if (status == status_) return;
  status_ = std::move(status);
  emit accountChanged();
}

}  // namespace pelk::app::views
