#pragma once
// ScriptedDriveService: a settings service for the drive page's headless tests and pictures. The
// General tab's actions are recorded with their arguments in `calls` ("renameDrive d-1 Raw cuts",
// "setColour d-1 forest", "mountThen d-1", "askManager d-1"), the storage card's ("setDriveLimit
// d-1 30", "setDriveLimit d-1 none", "answerAwayDisk d-1 1", "refresh", "openSystemSettings
// storage"), the On this device tab's ("setMountWhen d-1 startUp on", "clearCache d-1",
// "removeKeptOffline d-1 f-2"), the Danger zone's ("retireDrive d-1", "bringBack d-1", "signIn") and
// the move card's and the tab's disk picks ("checkMove d-1 Spare, free 0, internal false, connected
// true, total none, path none", the same for "moveStore", "cancelMove d-1", "letGoOfAwayDisk d-1",
// "forgetMove d-1") and answered with the outcome scripted
// for that action (done with no sentence unless `script` says otherwise), later on the GUI thread;
// while `holding`, answers wait until `release`. `mountRefusal`, when set, is the sentence
// mountThen reports; `confirmsOwn` is what confirmsOwnActions answers (true unless set). Every other action answers as the recording service does.
//
// Thread-safety: GUI thread only.
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "app/services/settings/testing/recording_settings_service.h"

namespace pelk::app::views::testing {

class ScriptedDriveService : public RecordingSettingsService {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList calls READ callList NOTIFY called)
  Q_PROPERTY(bool holding MEMBER holding_ NOTIFY called)
  // How many scripted answers the asker has been handed, counted once each has been taken in.
  Q_PROPERTY(int answered MEMBER answered_ NOTIFY answeredChanged)
  Q_PROPERTY(QString mountRefusal MEMBER mount_refusal_ NOTIFY called)
  Q_PROPERTY(bool confirmsOwn MEMBER confirms NOTIFY called)
  // The features drawn as "Coming soon", by raw name, in place of the live service's set.
  Q_PROPERTY(QStringList soonNames READ soonList WRITE setSoonNames NOTIFY soonChanged)

 public:
  explicit ScriptedDriveService(QObject* parent = nullptr) : RecordingSettingsService() { setParent(parent); }

  // The next answers of `action`: `kind` one of "done", "started", "notAvailableYet", "offline",
  // "failed", "conflict".
  Q_INVOKABLE void script(const QString& action, const QString& kind, const QString& sentence);
  // Sends the answers held back, in the order they were asked.
  Q_INVOKABLE void release();

  QStringList callList() const;
  void setSoonNames(const QStringList& names);
  std::set<SettingsSoon> soon() const override;
  void renameDrive(const std::string& drive, const std::string& name, SettingsAnswer answer) override;
  void setColour(const std::string& drive, const std::string& colour, SettingsAnswer answer) override;
  void mountThen(const std::string& drive, std::function<void(const std::string&)> report) override;
  void askManager(const std::string& drive, SettingsAnswer answer) override;
  void setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes, SettingsAnswer answer) override;
  void answerAwayDisk(const std::string& drive, uint8_t answerByte, SettingsAnswer answer) override;
  void checkMove(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) override;
  void moveStore(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) override;
  void cancelMove(const std::string& drive, SettingsAnswer answer) override;
  void letGoOfAwayDisk(const std::string& drive, SettingsAnswer answer) override;
  void forgetMove(const std::string& drive) override;
  void retireDrive(const std::string& drive, SettingsAnswer answer) override;
  void bringBack(const std::string& drive, SettingsAnswer answer) override;
  void setMountWhen(const std::string& drive, mounting::Moment moment, bool on, SettingsAnswer answer) override;
  void clearCache(const std::string& drive, SettingsAnswer answer) override;
  void removeKeptOffline(const std::string& drive, const std::string& folder, SettingsAnswer answer) override;
  void refresh() override;
  void openSystemSettings(SystemSettingsPlace place, SettingsAnswer a) override;

 signals:
  void called();
  void answeredChanged();

 private:
  void answerScripted(const std::string& action, const std::string& line, SettingsAnswer answer);

  bool holding_ = false;
  int answered_ = 0;
  QString mount_refusal_;
  std::optional<std::set<SettingsSoon>> soon_;
  std::map<std::string, SettingsOutcome> scripted_;
  std::vector<std::function<void()>> held_;
};

}  // namespace pelk::app::views::testing
