// MainWindowScene: the application's one main window, "PELK DRIVE". The window exists only while
// it is open: it is made when asked for (from the tray, from the application on the person's
// behalf, or by the Settings… command), 1280 by 800 at first and centred on its screen's free
// area, never smaller than 960 by 600; closing it lets it go, leaving the application with no
// window. Opening it from the tray or by the command also raises and activates it. The first time
// it shows, the state's `openMainWindow` becomes a way to open it again, and its `activate` a way
// to raise and activate it while it is open.
//
// The Settings… command is Ctrl+, in any window of the application; it first runs the settings
// ask the program hands over, which asks the layers above for the settings place.
//
// Its content is a QML file of the layers above (the main window's view), given by the program
// with the properties it is made with (the objects of the layers above it reads); none leaves the
// window's ground empty.
//
// What a closed window made is given back once it has gone: its objects that the QML engine's
// JavaScript heap owns are collected, the engine's types no other window uses are dropped, and
// the heap's free memory goes back to the system; `givenBack` then says so. A window opened again
// before then keeps what it needs.
//
// Ownership and threads: the program's entry makes the one scene after the state and the QML
// engine, which both outlive it. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "app/spine/state/app_state.h"

class QQmlEngine;

namespace pelk::spine {

class MainWindowScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one main window scene")
  Q_PROPERTY(QQuickWindow* window READ window NOTIFY windowChanged)

 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 800;

  MainWindowScene(QQmlEngine& engine, AppState& state, QUrl content = {}, QVariantMap properties = {},
                  QObject* parent = nullptr);
  ~MainWindowScene() override;

  // The window while it is open; null otherwise.
  QQuickWindow* window() const { return window_; }
  // Why the window could not be made, when it could not.
  const QString& failure() const { return failure_; }
  // How many times a closed window's memory has been given back (tests, benches).
  int timesGivenBack() const { return given_back_; }
  // What the Settings… command asks before it opens the window (the spine knows no settings).
  void setSettingsAsk(std::function<void()> ask) { settings_ask_ = std::move(ask); }

 public slots:
  // Asks for the window, opens it and activates the application (the tray's action).
  void openMainFromTray();
  // Asks for the window and opens it, without activating it.
  void openMainFromDelegate();
  // The Settings… command: the window, opened and activated.
  void openSettings();

 signals:
  void windowChanged();
  // A closed window's memory has been given back.
  void givenBack();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the window unless it is open, and shows it.
  void open(bool activate);
  void closed();
  void giveBack();
  // A collection of the JavaScript heap, then, once what it let go has been deleted, `rounds` - 1
  // more; after the last the engine's unused types are dropped and the heap's free memory handed
  // back.
  void collectThen(int rounds);
  // Readies the window's items to go with it.
  static void letGo(QQuickWindow& window);

  QQmlEngine& engine_;
  AppState& state_;
  const QUrl content_;
  const QVariantMap properties_;
  QPointer<QQuickWindow> window_;
  QString failure_;
  std::function<void()> settings_ask_;
  int given_back_ = 0;
  desktop::AppLogger log_;
};

}  // namespace pelk::spine
