// OrgScene: the team place's organization tabs stood on a canned service, for pictures and
// headless tests. It stands in for both the window's live object (its `service` and
// `settingsContext`, who is looking: `role`, `orgName`, `online`) and the window's places (the
// team tab asked for and the sidebar's picks, the transfer sheet and a new drive, recorded in
// `sent`). The service is the canned one (`kind` "canned": the sample organization under the
// scene's name and guest limit, nothing coming soon) or one shaped like the live one ("live": the live service's coming-soon features
// and its organization, `guestDevices` devices a Guest may use, no Admins, no activity log). Its
// loads answer at once, never (`load` "loading") or with a failure (`load` "failed").
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "app/views/settings/drive/settings_context_value.h"
#include "app/services/settings/testing/fixture_settings_service.h"

namespace pelk::app::views::testing {

// The canned service with the scene's organization and coming-soon set.
class SceneSettingsService : public FixtureSettingsService {
 public:
  SceneSettingsService();
  bool live = false;
  QString load = QStringLiteral("loaded");
  std::string orgName = "Tidewater Studio";
  std::optional<int64_t> guestDevices = 3;
  int loads = 0;

  std::set<SettingsSoon> soon() const override;
  void loadOrganization(std::function<void(const OrgState&)> loaded) override;
};

class OrgScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* service READ service CONSTANT)
  Q_PROPERTY(pelk::app::views::SettingsContextValue settingsContext READ settingsContext NOTIFY snapshotChanged)
  // "canned" or "live".
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY snapshotChanged)
  // "loaded", "loading" or "failed".
  Q_PROPERTY(QString load READ load WRITE setLoad NOTIFY snapshotChanged)
  Q_PROPERTY(QString role MEMBER role_ NOTIFY snapshotChanged)
  Q_PROPERTY(QString orgName READ orgName WRITE setOrgName NOTIFY snapshotChanged)
  Q_PROPERTY(bool online MEMBER online_ NOTIFY snapshotChanged)
  // The live-shaped organization's guest device limit; 0: unknown.
  Q_PROPERTY(int guestDevices READ guestDevices WRITE setGuestDevices NOTIFY snapshotChanged)
  Q_PROPERTY(QString teamTab MEMBER team_tab_ NOTIFY changed)
  // How many times the organization was loaded.
  Q_PROPERTY(int loads READ loads NOTIFY snapshotChanged)
  Q_PROPERTY(QStringList sent READ sent NOTIFY changed)

 public:
  explicit OrgScene(QObject* parent = nullptr);

  QObject* service() const { return service_.get(); }
  SettingsContextValue settingsContext() const;
  QString kind() const { return service_->live ? QStringLiteral("live") : QStringLiteral("canned"); }
  void setKind(const QString& kind);
  QString load() const { return service_->load; }
  void setLoad(const QString& load);
  QString orgName() const { return QString::fromStdString(service_->orgName); }
  void setOrgName(const QString& name);
  int guestDevices() const { return static_cast<int>(service_->guestDevices.value_or(0)); }
  void setGuestDevices(int devices);
  int loads() const { return service_->loads; }
  QStringList sent() const { return sent_; }

  Q_INVOKABLE void askTeamTab(const QString& tab);
  Q_INVOKABLE void transfer();
  Q_INVOKABLE void newDrive();

 signals:
  void snapshotChanged();
  void changed();

 private:
  std::unique_ptr<SceneSettingsService> service_;
  QString role_ = QStringLiteral("owner");
  bool online_ = true;
  QString team_tab_ = QStringLiteral("general");
  QStringList sent_;
};

}  // namespace pelk::app::views::testing
