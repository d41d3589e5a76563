// The bridge from this copy's link listener to the GUI thread: every link the listener hears is
// posted, as a queued invocation, to this object's thread and leaves as `linkArrived`, in the
// order the links arrived; a second start with no links leaves as `reopened`, in the same order.
// Thread-safety: a QObject of the GUI thread; `deliver` may be called from any thread.
#pragma once

#include <QObject>
#include <QString>
#include <string>

namespace pelk::spine {

class LinkEvents : public QObject {
  Q_OBJECT
 public:
  explicit LinkEvents(QObject* parent = nullptr) : QObject(parent) {}
  // Posts one link to this object's thread.
  void deliver(std::string link);
  // Posts a reopen to this object's thread.
  void deliverReopen();

 signals:
  void linkArrived(const QString& link);
  void reopened();
};

}  // namespace pelk::spine
