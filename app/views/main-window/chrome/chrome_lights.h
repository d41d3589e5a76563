#pragma once
// ChromeLights: the state under WindowChrome.qml. It joins the window it is shown in (making it
// frameless, so the content runs under the 80-point title band), places the window's own buttons
// (close, minimise, maximise) in that band as the desktop lays them out (`buttonLayout`, the
// desktop's button-layout setting: those on the left at x 32, 55 and 78, those on the right
// mirrored from the right edge, each centred in the band's height), and reports where they ended up
// in window coordinates as `titleBar` (TitleBar), notifying only when the value changes. Until
// `buttonLayout` is set it follows the desktop's setting (DesktopButtonLayout). It reports again
// whenever the buttons could have moved: joining a window (and once more on the next turn of the
// event loop), its own geometry changing, the window's state or screen changing, the layout changing.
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
// A press of a button (pressButton) goes to `moves` (the live window system when none is given).
//
// Thread-safety: GUI thread only.

#include <QMetaObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/chrome/button_layout.h"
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
  // The desktop's button-layout setting, such as "appmenu:close"; the desktop's own until set.
  Q_PROPERTY(QString buttonLayout READ buttonLayout WRITE setButtonLayout NOTIFY buttonsChanged)
  // The buttons shown, left to right: "close", "minimise" or "maximise".
  Q_PROPERTY(QStringList buttons READ buttons NOTIFY buttonsChanged)
  // Each button's frame in this item's coordinates, in the order of `buttons`.
  Q_PROPERTY(QList<QRectF> buttonFrames READ buttonFrames NOTIFY buttonFramesChanged)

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
  QString buttonLayout() const { return buttonLayout_; }
  void setButtonLayout(const QString& setting);
  QStringList buttons() const;
  QList<QRectF> buttonFrames() const;

  // What a button does: "close" closes the window, "minimise" minimises it, "maximise" maximises
  // it or restores it when maximised; any other name does nothing.
  Q_INVOKABLE void pressButton(const QString& button);

 signals:
  void titleBarChanged();
  void lightsHiddenChanged();
  void stillChanged();
  void lightsOpacityChanged();
  void lightsShownChanged();
  void windowStateChanged();
  void buttonsChanged();
  void buttonFramesChanged();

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
  void takeLayout(const QString& setting);

  TitleBar titleBar_;
  QString buttonLayout_;
  ButtonLayout layout_;
  bool followsDesktop_ = true;
  QMetaObject::Connection desktopWatch_;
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
