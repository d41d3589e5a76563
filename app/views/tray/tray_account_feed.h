#pragma once
// TrayAccountFeed: the header's account read off the account model (its state and profile, see
// model/tray_account.h), republished whenever either changes. Whether the drives are offline and
// the status line of a signed-in account are the word of the agents and drives, which the
// application's state will give; until then neither shows.
//
// Thread-safety: GUI thread, like the account model it follows.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/account/account_model.h"
#include "app/views/tray/tray_values_qml.h"

namespace pelk::app::views {

class TrayAccountFeed : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application's state hands the feed in")
  Q_PROPERTY(pelk::app::views::TrayAccountValue account READ account NOTIFY accountChanged)
  Q_PROPERTY(bool canSignOut READ canSignOut NOTIFY accountChanged)

 public:
  // `model` must outlive the feed.
  explicit TrayAccountFeed(account::AccountModel* model, QObject* parent = nullptr);

  TrayAccountValue account() const;
  // Signing out is offered only while signed in.
  bool canSignOut() const;

 signals:
  void accountChanged();

 private:
  account::AccountModel* model_;
};

}  // namespace pelk::app::views
