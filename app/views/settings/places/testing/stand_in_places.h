// StandInPlaces: the window's places as the place view reads them, without a window: the place,
// the settings section, the account place's models, the live object, and views looked up by name
// in a folder of stand-in pages (an empty address for a name it has no file of). What the view
// asks of the window is counted.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace pelk::app::views::testing {

class StandInPlaces : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString place MEMBER place NOTIFY changed)
  Q_PROPERTY(QString settingsSection MEMBER settingsSection NOTIFY changed)
  Q_PROPERTY(QObject* live MEMBER live CONSTANT)
  Q_PROPERTY(QObject* account MEMBER account CONSTANT)
  Q_PROPERTY(QObject* devices MEMBER devices CONSTANT)
  Q_PROPERTY(QObject* safeguards MEMBER safeguards CONSTANT)
  Q_PROPERTY(bool signedIn MEMBER signedIn NOTIFY changed)
  Q_PROPERTY(bool admin MEMBER admin NOTIFY changed)

 public:
  StandInPlaces(QString pages, QObject* live) : live(live), pages_(std::move(pages)) {}

  QString place;
  QString settingsSection = QStringLiteral("general");
  QObject* live = nullptr;
  QObject* account = nullptr;
  QObject* devices = nullptr;
  QObject* safeguards = nullptr;
  bool signedIn = false;
  bool admin = false;
  int backToFilesAsked = 0;
  int showMeAroundAsked = 0;
  QStringList sectionsAsked;

  Q_INVOKABLE QUrl viewNamed(const QString& name) const {
    const QFileInfo file(QDir(pages_), name + QStringLiteral(".qml"));
    return file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl();
  }
  Q_INVOKABLE void backToFiles() { ++backToFilesAsked; }
  Q_INVOKABLE void showMeAround() { ++showMeAroundAsked; }
  Q_INVOKABLE void askSettingsSection(const QString& section) { sectionsAsked << section; }

 signals:
  void changed();

 private:
  QString pages_;
};

}  // namespace pelk::app::views::testing
