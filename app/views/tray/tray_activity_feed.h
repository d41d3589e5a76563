#pragma once
// TrayActivityFeed: the transfers model as the activity tab reads it: this device's rows, the
// uploads other devices make and the files open elsewhere as tray values, and the model's note,
// each republished when the model publishes; and, from the drive list, the sentence about the
// saves the team does not have yet (empty while none wait) and whether they wait on an outage. A
// row's action chosen in the tab goes to the handler the application's state gives (`act`), with
// the row as the model last published it. Clearing the kept copies of saves that never reached
// their drive (`clearNeverLanded`) acts on the copies the model last listed; their rows go once the
// SMB server sees the copies moved or gone.
//
// Thread-safety: GUI thread, like the transfers model it follows.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app/models/transfers.h"
#include "app/spine/mounting/drives.h"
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
  Q_PROPERTY(QString waitingLine READ waitingLine NOTIFY waitingChanged)
  Q_PROPERTY(bool waitingOutage READ waitingOutage NOTIFY waitingChanged)

 public:
  using Act = std::function<void(const models::Transfer&, models::Transfer::Action)>;

  // `transfers` and `drives` (none: no saves are said to wait) must outlive the feed.
  TrayActivityFeed(models::Transfers* transfers, const mounting::Drives* drives, Act act, QObject* parent = nullptr);

  QVariantList rows() const { return rows_; }
  QVariantList elsewhere() const { return elsewhere_; }
  TrayPresenceValue openElsewhere() const { return TrayPresenceValue(transfers_->openElsewhere()); }
  QString note() const { return transfers_->noteText(); }
  QString waitingLine() const;
  bool waitingOutage() const { return drives_ && drives_->waiting().outage(); }

  // `action` is the raw value the row offers ("tryAgain", ...); an unknown one does nothing.
  Q_INVOKABLE void act(const pelk::app::views::TrayTransferValue& row, const QString& action);
  // `choice`: "keepBeside" or "discard"; any other does nothing. Each copy that could not be
  // cleared is said in the log.
  Q_INVOKABLE void clearNeverLanded(const QString& choice);

 signals:
  void rowsChanged();
  void elsewhereChanged();
  void openElsewhereChanged();
  void noteChanged();
  void waitingChanged();

 private:
  void readRows();
  void readElsewhere();

  models::Transfers* transfers_;
  const mounting::Drives* drives_;
  Act act_;
  QVariantList rows_;
  QVariantList elsewhere_;
};

}  // namespace pelk::app::views
