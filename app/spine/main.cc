// pelkDrive: the menu-bar application. It loads the Inter faces it ships, checks that they
// resolve, and runs without a window until it is told to quit.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "app/design/appearance.h"
#include "app/design/fonts.h"
#include "app/design/portal_appearance.h"
#include "app/spine/quit_on_signal.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("pelkDrive"));
  // A menu-bar application: closing its last window does not end it.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  pelk::spine::quitOnTerminationSignals(&app);

  pelk::design::loadBundledFonts();
  pelk::design::checkInterAtLaunch();
  pelk::design::PortalAppearance portal(pelk::design::Appearance::instance());

  QQmlApplicationEngine engine;
  return app.exec();
}
