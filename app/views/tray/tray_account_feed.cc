/*
 * Nothing is cached here: both model signals are passed on as the one accountChanged, and each
 * getter reads the model afresh.
 */
#include "app/views/tray/tray_account_feed.h"

namespace pelk::app::views {

TrayAccountFeed::TrayAccountFeed(account::AccountModel* model, QObject* parent) : QObject(parent), model_(model) {
  connect(model_, &account::AccountModel::stateChanged, this, &TrayAccountFeed::accountChanged);
  connect(model_, &account::AccountModel::profileChanged, this, &TrayAccountFeed::accountChanged);
}

TrayAccountValue TrayAccountFeed::account() const {
  return TrayAccountValue(trayAccountOf(model_->state(), model_->profile(), false, std::nullopt));
}

// The session pointer is null unless someone is signed in, so nothing is read through it.
bool TrayAccountFeed::canSignOut() const { return model_->state().session() != nullptr; }

}  // namespace pelk::app::views
