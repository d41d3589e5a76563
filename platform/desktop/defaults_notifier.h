// Moves the changes of a Defaults object to the thread this notifier lives on (the GUI thread):
// each change becomes one `changed(key)` signal there, whichever thread wrote it.
// Thread-safety: made and destroyed on the GUI thread; the Defaults it watches must outlive it.
#pragma once

#include <QObject>
#include <QString>

#include "platform/desktop/defaults.h"

namespace pelk::desktop {

class DefaultsNotifier : public QObject {
  Q_OBJECT
 public:
  explicit DefaultsNotifier(Defaults& defaults, QObject* parent = nullptr);
  ~DefaultsNotifier() override;

 signals:
  void changed(const QString& key);

 private:
  Defaults& defaults_;
};

}  // namespace pelk::desktop
