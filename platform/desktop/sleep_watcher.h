// The machine's wake from sleep, for the GUI thread: logind announces a sleep and the return from
// it with PrepareForSleep(true) and PrepareForSleep(false) on the system bus; `woke` is emitted
// for each return. Only the signal of logind's own bus name counts. Without a system bus (or
// without logind) nothing is ever emitted.
// Thread-safety: a QObject of the GUI thread; use it there only.
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace pelk::desktop {

class SleepWatcher : public QObject {
  Q_OBJECT
 public:
  explicit SleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

  // Whether the bus took the subscription.
  bool listening() const { return listening_; }

 signals:
  void woke();

 private slots:
  void onPrepareForSleep(bool sleeping);

 private:
  QDBusConnection bus_;
  bool listening_ = false;
};

}  // namespace pelk::desktop
