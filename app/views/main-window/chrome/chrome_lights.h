#pragma once
// ChromeLights: the state under WindowChrome.qml. It joins the window it is shown in (making it
// frameless, so the content runs under the 80-point title band), places the three lights of ours
// (close, minimise, zoom) in that band at x 32, 55 and 78, centred in its height, and reports where
// they ended up in window coordinates as `titleBar` (TitleBar), notifying only when the value
// changes. It reports again whenever the lights could have moved: joining a window (and once more on
// the next turn of the event loop), its own geometry changing, the window's state or screen changing.
// In full screen it reports leading 0, not seated, with the standard lights, and the lights are not
// drawn (`fullScreen`).
//
// `lightsHidden` fades the lights out or in: `lightsOpacity` goes to 0 or 1 over 0.18 s on the quick
// curve (at once while `still`), and once a fade out is complete `lightsShown` turns false. A fade
// that a later change overtook leaves the lights alone, so out then in within 0.18 s leaves them
// visible. In full screen (or outside a window) a change of `lightsHidden` does nothing; it is applied
// on joining a window and on leaving full screen. Lights made hidden start out in
// their first window, without a fade.
//
// A press of a light (pressLight) goes to `moves` (the live window system when none is given).
//
// Thread-safety: GUI thread only.

#include <QMetaObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/chrome/title_bar.h"
#include "app/views/main-window/chrome/window_moves_item.h"

namespace pelk::app::views {

class ChromeLights : public WindowMovesItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::app::views::TitleBar titleBar READ titleBar NOTIFY titleBarChanged)
  Q_PROPERTY(bool lightsHidden READ lightsHidden WRITE setLightsHidden NOTIFY lightsHiddenChanged)
  // No fades: the lights go out and in at once (reduced motion, still pictures).
  Q_PROPERTY(bool still READ still WRITE setStill NOTIFY stillChanged)
  // The lights' opacity as the fade has it; the fade writes it.
  Q_PROPERTY(qreal lightsOpacity READ lightsOpacity WRITE setLightsOpacity NOTIFY lightsOpacityChanged)
  Q_PROPERTY(bool lightsShown READ lightsShown NOTIFY lightsShownChanged)
  Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY windowStateChanged)
  Q_PROPERTY(bool maximised READ maximised NOTIFY windowStateChanged)
  // Each light's frame in this item's coordinates, in button order.
  Q_PROPERTY(QList<QRectF> lightFrames READ lightFrames CONSTANT)

 public:
  explicit ChromeLights(QQuickItem* parent = nullptr);
  ~ChromeLights() override;

  TitleBar titleBar() const { return titleBar_; }
  bool lightsHidden() const { return lightsHidden_; }
  void setLightsHidden(bool hidden);
  bool still() const { return still_; }
  void setStill(bool still);
  qreal lightsOpacity() const { return lightsOpacity_; }
  void setLightsOpacity(qreal opacity);
  bool lightsShown() const { return lightsShown_; }
  bool fullScreen() const;
  bool maximised() const;
  QList<QRectF> lightFrames() const;

  // What light i does (0 close, 1 minimise, 2 zoom: maximise or restore).
  Q_INVOKABLE void pressLight(int index);

 signals:
  void titleBarChanged();
  void lightsHiddenChanged();
  void stillChanged();
  void lightsOpacityChanged();
  void lightsShownChanged();
  void windowStateChanged();

 protected:
  void componentComplete() override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;

 private:
  void join(QQuickWindow* window);
  void place();
  // The lights as the chrome was made, once it is complete and in its first window.
  void start();
  void report(const TitleBar& value);
  void setLightsOut(bool out);
  void setLightsShown(bool shown);
  void windowStateMoved();

  TitleBar titleBar_;
  bool lightsHidden_ = false;
  bool still_ = false;
  qreal lightsOpacity_ = 1;
  bool lightsShown_ = true;
  bool lightsOut_ = false;  // the lights are out, or fading out
  bool wasFullScreen_ = false;
  bool placing_ = false;
  bool started_ = false;
  QPointer<QQuickWindow> window_;
  QList<QMetaObject::Connection> watches_;
  QPointer<QPropertyAnimation> fade_;
};

}  // namespace pelk::app::views
