#pragma once
// TrayHost: the application's icon in the desktop's tray and the tray window beside it. The icon is
// a QSystemTrayIcon: a StatusNotifierItem on the session bus where a watcher is registered, else an
// icon in the X11 system tray. It shows the application's mark (spine/icon), inked for the panel's
// colour scheme as the desktop's portal reports it and drawn again when that changes, with the
// update dot or the paused badge as the state sets them; the choice's label is its tooltip. The window is our own frameless QQuickWindow (a tool window that
// stays on top and that the taskbar and the pager leave out), 440 wide and as tall as its content, with its right edge under the icon's right
// edge and its top 4 below the icon; a StatusNotifierItem host tells no geometry, so then the
// pointer at the activation stands for the icon; it is kept inside the screen's available area
// and placed again when its height changes while shown. Activating the icon shows the window or
// hides it; it also hides when it loses this showing's activation (a loss of an earlier showing's,
// which the toolkit may report only after the window was shown again, leaves it shown) and when its
// content raises `dismiss()` (Escape). A click on the icon that takes the activation away from the open window hides it and
// does not bring it back. With no tray at all the host raises `noTray` (the application's state
// shows the main window instead) and says so once in the log. On native Wayland the compositor
// places the window and the position given is only a request.
//
// Using it (the program's entry):
//   - The process must be a QApplication (QSystemTrayIcon lives in Qt Widgets; nothing draws a
//     widget) with quitOnLastWindowClosed off, and the QML modules the content imports linked and
//     imported (Q_IMPORT_QML_PLUGIN) into `engine`, which must outlive the host.
//   - `content` is a QML file whose root item sizes itself (width and height) and may declare a
//     signal `dismiss()`; `properties` are its initial (required) properties. The tray's own
//     content is TrayWindow.qml of Pelk.Tray, "qrc:/qt-project.org/imports/Pelk/Tray/TrayWindow.qml",
//     with { "activity": TrayActivityFeed*, "account": TrayAccountFeed* }; its other signals
//     (openWindow, ...) are connected by the caller on content(). The host knows nothing of what
//     it shows. Check loaded() after constructing: a content that failed leaves an empty window.
//   - Connect noTray first, then call start() once; it answers whether the icon shows. noTray is
//     raised from inside start().
//   - The window belongs to the host and goes with it; the host must go before the engine.
//
// Thread-safety: GUI thread only: every call, and the signals are raised there.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/app_log.h"
#include "platform/desktop/focus_in_watch.h"

class QQmlEngine;
class QQuickItem;
class QQuickView;
class QQuickWindow;
class QSystemTrayIcon;

namespace pelk::app::updates {
class UpdateOfferModel;
}

namespace pelk::app::views {

class TrayHost : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

 public:
  // Milliseconds on a monotonic clock; tests move their own.
  using Clock = std::function<int64_t()>;
  static Clock liveClock();
  // How soon after the window lost activation an activation of the icon counts as the same click.
  static constexpr int64_t kClickThroughMs = 400;

  TrayHost(QQmlEngine* engine, const QUrl& content, const QVariantMap& properties, Clock clock = liveClock(),
           QObject* parent = nullptr);
  ~TrayHost() override;

  // Shows the icon when the desktop has a tray and answers true; without one logs "no tray on
  // this desktop; the main window stands in for it" once per process and raises noTray (on every
  // call). On the Wayland platform it also logs that the compositor places the window.
  bool start();

  bool shown() const;
  QQuickWindow* window() const;
  QQuickItem* content() const;
  QSystemTrayIcon* icon() const { return icon_.get(); }
  // Whether the content loaded; the reason when it did not.
  bool loaded(QString* why = nullptr) const;
  // Which mark the icon shows: saves paused win over an update waiting; neither, the plain mark.
  void setIconState(bool saves_paused, bool update_waiting);
  // Saves paused as `model` tells them: its Boolean property "savesPaused", read now and again at
  // each raise of its notify signal (the cache model's, which knows the room left on the disk).
  // A model that goes leaves the last state shown.
  void followSavesPaused(QObject* model);
  // The update dot's input, saves paused left as they are.
  void setUpdateWaiting(bool waiting) { setIconState(saves_paused_, waiting); }
  // The update dot while `offer` shows an update (its visible surface, so a reminder takes the
  // dot away until its time), read now and at each change. An offer that goes leaves the last
  // state shown.
  void followUpdateOffer(updates::UpdateOfferModel* offer);

 public slots:
  // What activating the icon does.
  void toggle();
  // Shows the window beside the icon (or the pointer) and activates it.
  void show();
  void hide();

 private slots:
  void readSavesPaused();

 signals:
  void shownChanged();
  void noTray();

 private:
  void place();
  void activeChanged();
  void showIcon();

  desktop::AppLogger log_;
  Clock clock_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QQuickView> view_;
  // Where the window hangs from: the icon's geometry, or the pointer when there is none.
  std::optional<QRect> iconAnchor_;
  QPoint pointerAnchor_;
  QPointer<QObject> saves_source_;
  QPointer<updates::UpdateOfferModel> offer_source_;
  bool saves_paused_ = false;
  bool update_waiting_ = false;
  bool wasActive_ = false;
  // Shown again while the toolkit still counted the earlier showing's activation: the loss of that
  // one is still to be reported (see focusIn_).
  bool earlierLossDue_ = false;
  std::optional<int64_t> lostActivationAt_;
  std::unique_ptr<desktop::FocusInWatch> focusIn_;
};

}  // namespace pelk::app::views
