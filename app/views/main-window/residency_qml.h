#pragma once
// The shared marks' rules for QML, for every view that places them (the tray, the main window, the
// column browser):
//   Residency.look(badge, progress, paused)   { ring, symbol, colour (a token name), fraction }
//   Residency.label(badge, progress)          the spoken label ("Downloading, 25 percent")
//   Residency.help(badge, progress)           the tooltip ("Downloading, 25%")
//   Residency.settles(from, to)               whether the change plays the settle beat
//   Residency.image(badge)                    { symbol, tint, ink (token names), outlined } of
//                                             the badge's picture (BadgeImage)
//   KeyboardShortcut.label("Ctrl+Q")          the key cap text of a shortcut ("Ctrl+Q", "Ctrl+,")
// A badge is its raw value ("pinned", "cached", "cloud", "downloading", "uploading", "failed",
// "inUse", "remoteUpload"); an unknown one reads as online only. A progress is a number, or
// undefined for none. See model/residency_mark.h and model/keyboard_shortcut.h for the rules.
//
// Thread-safety: GUI thread (QML).

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class Residency : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Residency(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE QVariantMap look(const QString& badge, const QVariant& progress, bool paused) const;
  Q_INVOKABLE QString label(const QString& badge, const QVariant& progress) const;
  Q_INVOKABLE QString help(const QString& badge, const QVariant& progress) const;
  Q_INVOKABLE bool settles(const QString& from, const QString& to) const;
  Q_INVOKABLE QVariantMap image(const QString& badge) const;
};

class KeyboardShortcutText : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(KeyboardShortcut)
  QML_SINGLETON

 public:
  explicit KeyboardShortcutText(QObject* parent = nullptr) : QObject(parent) {}

  // The key cap text of a sequence in Qt's portable text; the sequence itself when it does not read.
  Q_INVOKABLE QString label(const QString& sequence) const;
};

}  // namespace pelk::app::views
