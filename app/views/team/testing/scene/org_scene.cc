/*
 * Feeds the organization tabs canned data: the setters write into the service the scene owns, and
 * later loads and context reads pick the values up. Setters emit snapshotChanged but start no
 * load, while the place actions append to the sent log and emit changed. The service reads its
 * load and live fields when loadOrganization is called, so set them before the load they should
 * shape.
 */
#include "app/views/team/testing/scene/org_scene.h"

#include "app/services/settings/model/org_state.h"

namespace pelk::app::views::testing {

SceneSettingsService::SceneSettingsService() : FixtureSettingsService({}) {}

std::set<SettingsSoon> SceneSettingsService::soon() const {
  return live ? liveSoon(true) : std::set<SettingsSoon>{};
}

void SceneSettingsService::loadOrganization(std::function<void(const OrgState&)> loaded) {
  ++loads;
  // The call is already counted here, so loads includes those that never answer.
  if (load == QLatin1String("loading") || !loaded) return;
  if (load == QLatin1String("failed")) {
    // Queued, so the callback runs from the event loop after this call has returned, and is
    // dropped if the service is destroyed first.
    QMetaObject::invokeMethod(
        this, [loaded] { loaded(OrgState{OrgState::Failed{"Sign in to see your organization\u2019s settings."}}); },
        Qt::QueuedConnection);
    return;
  }
  if (!live) {
    // The sample organization, under the scene's name and guest limit.
    return FixtureSettingsService::loadOrganization([this, loaded](const OrgState& state) {
      OrgState named = state;
      if (auto* o = std::get_if<OrgState::Loaded>(&named.value)) {
        o->settings.name = orgName;
        o->settings.guestDevices = guestDevices;
      }
      loaded(named);
    });
  }
  OrgSettings o;
  o.name = orgName;
  o.defaults = OrgDefaults{WhoCanOpen::everyone, std::nullopt, 90};
  o.guestDevices = guestDevices;
  o.policy = LinkPolicy{true, LinkAudience::anyone, 30, false, false};
  o.plan = "Team";
  QMetaObject::invokeMethod(this, [loaded, o] { loaded(OrgState{OrgState::Loaded{o}}); }, Qt::QueuedConnection);
}

OrgScene::OrgScene(QObject* parent) : QObject(parent), service_(std::make_unique<SceneSettingsService>()) {}

SettingsContextValue OrgScene::settingsContext() const {
  SettingsContext c;
  c.role = teamRoleFromText(role_.toStdString());
  c.orgName = service_->orgName;
  c.myName = "Ines Marlow";
  c.signedIn = true;
  c.online = online_;
  c.answering = true;
  c.teamLoaded = true;
  return SettingsContextValue(c);
}

void OrgScene::setKind(const QString& kind) {
  service_->live = kind == QLatin1String("live");
  emit snapshotChanged();
}

void OrgScene::setLoad(const QString& load) {
  service_->load = load;
  emit snapshotChanged();
}

void OrgScene::setOrgName(const QString& name) {
  service_->orgName = name.toStdString();
  emit snapshotChanged();
}

void OrgScene::setGuestDevices(int devices) {
  // Zero and negatives are stored as nullopt, which guestDevices() gives back as 0: setting -2
  // reads as 0, setting 3 reads as 3.
  service_->guestDevices = devices > 0 ? std::optional<int64_t>(devices) : std::nullopt;
  emit snapshotChanged();
}

void OrgScene::askTeamTab(const QString& tab) {
  sent_.push_back("askTeamTab " + tab);
  team_tab_ = tab;
  emit changed();
}

void OrgScene::transfer() {
  sent_.push_back(QStringLiteral("transfer"));
  emit changed();
}

void OrgScene::newDrive() {
  sent_.push_back(QStringLiteral("newDrive"));
  emit changed();
}

}  // namespace pelk::app::views::testing
