// ScriptedSheets: the window's sheets (WindowSheets) over a window the test or picture sets, with
// the versions sheets' controllers over a scripted daemon (`daemon`, a ScriptedVersions: its list
// reply, its clock, its waiting line). The drive list, the container, the network and the account
// are properties; what the sheets ask of the window (relists, mounts, invitations, the access
// settings) is counted or listed.
//
// Thread-safety: a GUI-thread object.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/window_sheets.h"
#include "app/views/versions/testing/scripted_versions.h"

namespace pelk::app::views::testing {

class ScriptedSheets : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* daemon READ daemon CONSTANT)
  Q_PROPERTY(pelk::app::views::WindowSheets* sheets READ sheets CONSTANT)
  // The drive list: {id, name, socketName, mountPath (absent: not mounted)}.
  Q_PROPERTY(QVariantList drives MEMBER drives_ WRITE setDrives)
  // "" for none.
  Q_PROPERTY(QString container MEMBER container_)
  Q_PROPERTY(bool online MEMBER online_ WRITE setOnline)
  // The signed-in organisation and role; an empty org: not signed in.
  Q_PROPERTY(QString org MEMBER org_)
  Q_PROPERTY(QString role MEMBER role_)
  // The sentence of the last invite's answer, one that invited; empty: none yet.
  Q_PROPERTY(QString note MEMBER note_ WRITE setNote)
  Q_PROPERTY(int relists READ relists NOTIFY asked)
  Q_PROPERTY(QStringList mounts READ mounts NOTIFY asked)
  // "email role" of each invitation.
  Q_PROPERTY(QStringList invites READ invites NOTIFY asked)
  Q_PROPERTY(int accessOpens READ accessOpens NOTIFY asked)

 public:
  explicit ScriptedSheets(QObject* parent = nullptr);
  ~ScriptedSheets() override;

  QObject* daemon() { return &daemon_; }
  WindowSheets* sheets() { return sheets_; }
  void setDrives(const QVariantList& drives);
  void setOnline(bool online);
  void setNote(const QString& note);
  int relists() const { return relists_; }
  QStringList mounts() const { return mounts_; }
  QStringList invites() const { return invites_; }
  int accessOpens() const { return access_opens_; }

  Q_INVOKABLE void showVersions(const QString& drive, const QString& driveID, const QString& path, bool isFolder);
  Q_INVOKABLE void showShare(const QString& name, const QString& detail);
  Q_INVOKABLE void showInvite() { sheets_->showInvite(); }
  Q_INVOKABLE void showTransfer() { sheets_->showTransfer(); }

 signals:
  void asked();

 private:
  ScriptedVersions daemon_;
  WindowSheets* sheets_ = nullptr;
  QVariantList drives_;
  QString container_ = QStringLiteral("/run/pelk");
  bool online_ = true;
  QString org_;
  QString role_;
  QString note_;
  int relists_ = 0;
  QStringList mounts_;
  QStringList invites_;
  int access_opens_ = 0;
};

}  // namespace pelk::app::views::testing
