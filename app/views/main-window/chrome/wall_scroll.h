#pragma once
// WallScroll: watches the folder's Flickable (the wall of tiles) and publishes `hidden`, whether the
// window's islands should slide away, by the rule of WallTravel. The offset it watches is the top of
// the visible area measured from the content's top, contentY − originY, so a view whose content
// starts above 0 (a list with a header) counts the same. It is read on every change of contentY.
//
// While a Flickable is watched, wheel events over its window that land on no Flickable at all (the
// title row, the rail, the margins) are handed to the watched one too, so they scroll the folder; a
// wheel over another Flickable (the inspector) is left to that one. Every event still goes on to its
// normal handling.
//
// steer() moves the watched offset y to anchor + ratio × (y − anchor) when y lies below the anchor
// line, so the same content stays on screen when the content's width changes: at once, or over
// 0.18 s on the quick curve; its own moves never hide or show the islands. Ratios within 0.001 of 1,
// and ratios that are not finite numbers above 0, are ignored. The offset is not held within the
// content's bounds.
//
// `enabled` (false at first) lets scrolling hide the islands; `hidden` and `travel` are written by
// the shell too when it reveals the islands itself (travel 0, then hidden false). `hidden` stays as
// it is when the model detaches. A screen reader counts as running when Qt's accessibility is active
// (a test gives its own answer).
//
// Thread-safety: GUI thread only.

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app/views/main-window/chrome/wall_travel.h"

namespace pelk::app::views {

class WallScroll : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(qreal travel READ travel WRITE setTravel NOTIFY travelChanged)
  Q_PROPERTY(qreal lastY READ lastY NOTIFY lastYChanged)

 public:
  static constexpr double kSteerCloseToOne = 0.001;

  explicit WallScroll(QObject* parent = nullptr);
  ~WallScroll() override;

  bool hidden() const { return state_.hidden; }
  void setHidden(bool hidden);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  qreal travel() const { return state_.travel; }
  void setTravel(qreal travel);
  qreal lastY() const { return state_.lastY; }

  // Starts watching `flickable` (a Flickable, ListView or GridView): nothing happens when it is
  // already the one watched; otherwise the old one is let go first. Anything that is not a Flickable
  // is refused (false) and changes nothing.
  Q_INVOKABLE bool attach(QQuickItem* flickable);
  // Stops watching: the offset watch and the wheel filter are removed.
  Q_INVOKABLE void detach();
  Q_INVOKABLE void steer(bool animated, qreal ratio, qreal anchor);

  // Whether a screen reader runs; by default whether Qt's accessibility is active.
  void setScreenReaderRunning(std::function<bool()> running);

 signals:
  void hiddenChanged();
  void enabledChanged();
  void travelChanged();
  void lastYChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void offsetMoved();

 private:
  double offset() const;
  void apply(const WallTravel& next);
  void watchWindow(QQuickWindow* window);
  void handWheel(QWheelEvent* wheel);
  void stopSteering();

  WallTravel state_;
  bool enabled_ = false;
  bool steering_ = false;
  QPointer<QQuickItem> flickable_;
  QPointer<QQuickWindow> window_;
  QList<QMetaObject::Connection> watches_;
  QPointer<QPropertyAnimation> steer_;
  std::function<bool()> screenReaderRunning_;
};

}  // namespace pelk::app::views
