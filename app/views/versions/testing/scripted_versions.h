// ScriptedVersions: a versions controller over a scripted daemon, for the sheet's headless tests
// and its pictures. The daemon answers the list with `listReply` (the reply bytes in hex, such as
// pelk-versions-drive recorded from the built daemon), or fails with `failure` ("notConnected",
// "shortRead") when that is set; a restore and a copy answer `restoreReply` in hex, or fail the
// same way. Nothing is asked until `answer()`: requests wait in line, so a test or a picture can
// show a request that is out.
//
// Thread-safety: a GUI-thread object; requests run on the GUI thread when answered.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "app/views/versions/versions_controller.h"

namespace pelk::app::views::testing {

class ScriptedVersions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path MEMBER path_)
  Q_PROPERTY(QString drive MEMBER drive_)
  Q_PROPERTY(bool isFolder MEMBER isFolder_)
  Q_PROPERTY(bool mounted MEMBER mounted_)
  Q_PROPERTY(bool online MEMBER online_)
  // Read at each request, so a test or picture can change what the next list answers.
  Q_PROPERTY(QString listReply READ listReply WRITE setListReply)
  Q_PROPERTY(QString restoreReply MEMBER restoreReply_)
  Q_PROPERTY(QString failure MEMBER failure_)
  // The window's item for the file, an mwItem (MainWindowValues.item), or undefined.
  Q_PROPERTY(QVariant item MEMBER item_)
  // The moment the sheet opened, in milliseconds since 1970 (0: the clock's).
  Q_PROPERTY(double now MEMBER now_)
  Q_PROPERTY(VersionsController* controller READ controller NOTIFY controllerChanged)
  Q_PROPERTY(int waiting READ waiting NOTIFY waitingChanged)
  Q_PROPERTY(int changes READ changes NOTIFY changesChanged)

 public:
  explicit ScriptedVersions(QObject* parent = nullptr) : QObject(parent) {}
  ~ScriptedVersions() override;

  // Makes the controller from the properties as they are now.
  Q_INVOKABLE void make();
  // The scripted daemon, the waiting line and the fixed clock as they are now, for a controller made
  // elsewhere (the window's sheets make their own).
  VersionsController::Services services();
  // Runs every waiting request; their outcomes land on the next turn of the event loop.
  Q_INVOKABLE void answer();
  // The requests asked so far of an operation: "versions", "restore" or "copy".
  Q_INVOKABLE int asked(const QString& op) const;

  VersionsController* controller() const { return controller_.get(); }
  QString listReply() const { return listReply_; }
  void setListReply(const QString& hex);
  int waiting() const { return static_cast<int>(jobs_.size()); }
  int changes() const { return changes_; }

 signals:
  void controllerChanged();
  void waitingChanged();
  void changesChanged();

 private:
  QString path_ = QStringLiteral("/Film/clip.mov");
  QString drive_ = QStringLiteral("Studio");
  bool isFolder_ = false;
  bool mounted_ = true;
  bool online_ = true;
  QString listReply_;
  QString restoreReply_;
  QString failure_;
  QVariant item_;
  double now_ = 0;
  std::deque<std::function<void()>> jobs_;
  std::shared_ptr<Bytes> list_ = std::make_shared<Bytes>();
  std::shared_ptr<std::map<DaemonOp, int>> asked_ = std::make_shared<std::map<DaemonOp, int>>();
  int changes_ = 0;
  std::unique_ptr<VersionsController> controller_;
};

}  // namespace pelk::app::views::testing
