#pragma once
// TrayActivityFeed: the transfers model as the activity tab reads it: this device's rows, the
// uploads other devices make and the files open elsewhere as tray values, and the model's note,
// each republished when the model publishes. A row's action chosen in the tab goes to the handler
// the application's state gives (`act`), with the row as the model last published it.
//
// Thread-safety: GUI thread, like the transfers model it follows.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app/models/transfers.h"
#include "app/views/tray/tray_values_qml.h"

namespace pelk::app::views {

class TrayActivityFeed : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application's state hands the feed in")
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(QVariantList elsewhere READ elsewhere NOTIFY elsewhereChanged)
  Q_PROPERTY(pelk::app::views::TrayPresenceValue openElsewhere READ openElsewhere NOTIFY openElsewhereChanged)
  Q_PROPERTY(QString note READ note NOTIFY noteChanged)

 public:
  using Act = std::function<void(const models::Transfer&, models::Transfer::Action)>;

  // `transfers` must outlive the feed.
  TrayActivityFeed(models::Transfers* transfers, Act act, QObject* parent = nullptr);

  QVariantList rows() const { return rows_; }
  QVariantList elsewhere() const { return elsewhere_; }
  TrayPresenceValue openElsewhere() const { return TrayPresenceValue(transfers_->openElsewhere()); }
  QString note() const { return transfers_->noteText(); }

  // `action` is the raw value the row offers ("tryAgain", ...); an unknown one does nothing.
  Q_INVOKABLE void act(const pelk::app::views::TrayTransferValue& row, const QString& action);

 signals:
  void rowsChanged();
  void elsewhereChanged();
  void openElsewhereChanged();
  void noteChanged();

 private:
  void readRows();
  void readElsewhere();

  models::Transfers* transfers_;
  Act act_;
  QVariantList rows_;
  QVariantList elsewhere_;
};

}  // namespace pelk::app::views
