// The network path for the GUI thread: `changed` is emitted there whenever a message of the link or
// route groups leaves the path different from before (satisfied or not, and over which interfaces).
// Thread-safety: a QObject of the GUI thread; use it there only.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include "platform/desktop/network_path.h"

namespace pelk::desktop {

class NetworkPathWatcher : public QObject {
  Q_OBJECT
 public:
  explicit NetworkPathWatcher(QObject* parent = nullptr);

  const PathState& path() const { return state_; }

 signals:
  void changed(bool satisfied, const QStringList& interfaces);

 private:
  void onMessage();

  LinkWait subscription_;
  PathState state_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pelk::desktop
