#pragma once
// What ends a tooltip besides the end of its host's hover, for HelpTip. A hover handler alone
// leaves a tip up when the pointer leaves the window or moves onto the tip's own plate, after a
// press or Escape, and when its host fades out or hides under it (the player opening over the
// page): the watch reads the window's own events instead, without taking any of them.
//
// While `active` (the caller's hover), `ended` turns true when a key press of Escape, a button
// press, a touch or a wheel reaches the host's window, when the pointer moves outside the host or
// leaves the window, and while the host is not shown (hidden, fully transparent with an ancestor,
// or under a modal layer's TipCover). A tip ended by a press or Escape stays ended until the
// pointer has left the host; one ended by the pointer leaving comes back when the pointer does.
// Turning `active` off clears it all.
//
// Thread-safety: GUI thread only, like the items it watches.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class TipWatch : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)

 public:
  explicit TipWatch(QObject* parent = nullptr) : QObject(parent) {}
  ~TipWatch() override;

  QQuickItem* host() const { return host_; }
  void setHost(QQuickItem* host);
  bool active() const { return active_; }
  void setActive(bool active);
  bool ended() const { return dismissed_ || away_ || hidden_; }

 signals:
  void hostChanged();
  void activeChanged();
  void endedChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Follows the host's window: listens on it while active.
  void attach();
  void detach();
  void update(bool dismissed, bool away, bool hidden);
  // The host drawn at all: visible, not faded out with any ancestor, and not under a modal layer.
  bool hostShown() const;
  void recheckShown() { update(dismissed_, away_, !hostShown()); }

  QPointer<QQuickItem> host_;
  // Held as a plain object: the filter still hears the window while it is being destroyed, when it
  // is no longer a QQuickWindow and a typed pointer to it would be a cast to what it has stopped being.
  QPointer<QObject> window_;
  QMetaObject::Connection windowChange_;
  QMetaObject::Connection visibleChange_;
  QMetaObject::Connection frames_;
  bool active_ = false;
  bool dismissed_ = false;
  bool away_ = false;
  bool hidden_ = false;
};

}  // namespace pelk::design
