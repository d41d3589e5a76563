// The QML modules the whole main window's root draws with, imported into a statically linked test
// or bench program that loads it (include once, in the file that holds its main).
#pragma once

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MosaicPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ColumnsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_VersionsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
