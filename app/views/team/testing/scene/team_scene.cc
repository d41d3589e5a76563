/*
 * Builds a people model from two recorded JSON pages and hands it, with recording actions and a
 * fixed clock, to a TeamPeopleController. Property changes do not rebuild anything, so stand() has
 * to be called again after them. The scene keeps the model so that the select action can alter it
 * and push it again through show(); the other actions only add a line to sent.
 */
#include "app/views/team/testing/scene/team_scene.h"

#include <QQmlEngine>
#include <QQmlInfo>

#include <chrono>
#include <map>

#include "app/account/people_wire.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/services/settings/people/drive_people.h"
#include "app/views/team/team_people_controller.h"

namespace pelk::app::views::testing {
namespace {

// Text that matches no name, empty text included, gives ready.
SharePhase phaseNamed(const QString& name) {
  if (name == QLatin1String("loading")) return SharePhase::loading;
  if (name == QLatin1String("offline")) return SharePhase::offline;
  if (name == QLatin1String("unavailable")) return SharePhase::unavailable;
  if (name == QLatin1String("failed")) return SharePhase::failed;
  if (name == QLatin1String("denied")) return SharePhase::denied;
  return SharePhase::ready;
}

}  // namespace

TeamScene::TeamScene(QObject* parent) : QObject(parent) {}

void DriveArtSource::classBegin() {
  // Runs before this object's own properties are set. An object made outside QML has no engine,
  // and then nothing is installed.
  if (QQmlEngine* engine = qmlEngine(this)) mounting::DriveColours::installOn(engine);
}

void TeamScene::record(const QString& line) {
  sent_.push_back(line);
  emit sentChanged();
}

void TeamScene::show() {
  // A controller that was destroyed or is of another type casts to null, and the call does
  // nothing.
  if (auto* tab = qobject_cast<TeamPeopleController*>(controller_.data())) tab->setModel(model_);
}

void TeamScene::stand() {
  auto* tab = qobject_cast<TeamPeopleController*>(controller_.data());
  if (!tab) return;
  const auto org = account::PeopleWire::readOrgPage(pages_.value("team").toString().toStdString());
  const auto drive = account::PeopleWire::readDrivePage(pages_.value("drive").toString().toStdString());
  if (!org || !drive) {
    qmlWarning(this) << "the recorded pages do not read";
    return;
  }
  if (QQmlEngine* engine = qmlEngine(this)) mounting::DriveColours::installOn(engine);
  TeamPeopleModel m;
  m.phase = phaseNamed(phase_);
  m.org = "Tidewater Studio";
  m.viewer = org->you.role;
  const std::map<std::string, account::PeopleWire::DrivePage> pages{{drive->driveID, *drive}};
  m.members = teamMembersWithGrants(*org, pages);
  // The cut comes before the only filter: with keep 2 and only naming the third member, the list
  // ends up empty. A negative keep cuts nothing.
  if (keep_ > 0 && static_cast<size_t>(keep_) < m.members.size()) m.members.resize(static_cast<size_t>(keep_));
  if (!only_.isEmpty())
    std::erase_if(m.members, [this](const TeamMember& member) { return member.id != only_.toStdString(); });
  if (!viewer_as_.isEmpty()) {
    // The matching member becomes you and its role replaces the page viewer's. An id that matches
    // nobody, or was cut above, clears the flag on all members and leaves m.viewer as the page
    // gave it.
    for (TeamMember& member : m.members) {
      member.you = member.id == viewer_as_.toStdString();
      if (member.you) m.viewer = member.role;
    }
  }
  // The first entry takes its id and last flag from the recorded page, the flag being false just
  // when whoCanOpen is "added"; the other two are fixed.
  m.drives = {{drive->driveID, "Harbour Films", "image://drivecolour/cobalt", "cobalt", drive->whoCanOpen != "added"},
              {"drive-tide-tables", "Tide Tables", std::nullopt, "chalk", true},
              {"drive-ledger", "Ledger", "image://drivecolour/chalk", "chalk", false}};
  if (m.phase == SharePhase::failed) m.sentence = "Who is on Tidewater Studio couldn\u2019t be read. Nobody\u2019s access changed.";
  if (m.phase == SharePhase::denied) m.sentence = "Only people on Tidewater Studio see who is on it.";
  if (!selected_.isEmpty()) m.selected = selected_.toStdString();
  if (!outcome_.isEmpty()) m.outcome = SettingsOutcome::done(outcome_.toStdString());
  model_ = std::move(m);

  TeamActions act;
  // The controller keeps the actions after this call returns, so they hold a QPointer and do
  // nothing once the scene is gone.
  QPointer<TeamScene> self(this);
  act.invite = [self] {
    if (self) self->record("invite");
  };
  act.select = [self](const std::optional<std::string>& id) {
    if (!self) return;
    // A nullopt id clears the selection and is logged as "select none". The outcome belongs to the
    // earlier selection, so it goes too, before show() hands the model over again.
    self->model_.selected = id;
    self->model_.outcome.reset();
    self->record("select " + QString::fromStdString(id.value_or("none")));
    self->show();
  };
  act.setRole = [self](const TeamMember& m, const std::string& role) {
    if (self) self->record("setRole " + QString::fromStdString(m.id + " " + role));
  };
  act.setLinks = [self](const TeamMember& m, bool on) {
    if (self) self->record("setLinks " + QString::fromStdString(m.id) + (on ? " on" : " off"));
  };
  act.remove = [self](const TeamMember& m) {
    if (self) self->record("remove " + QString::fromStdString(m.id));
  };
  act.suspend = [self](const TeamMember& m, bool on) {
    if (self) self->record("suspend " + QString::fromStdString(m.id) + (on ? " on" : " off"));
  };
  act.driveAccess = [self](const TeamDrive& d) {
    if (self) self->record("driveAccess " + QString::fromStdString(d.id));
  };
  act.retry = [self] {
    if (self) self->record("retry");
  };
  tab->setActions(std::move(act));
  // Captured by value, so the tab's clock stands still at this instant until the next stand().
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(static_cast<int64_t>(now_)));
  tab->setClock([at] { return at; });
  // Comes last so that the actions and clock are in place when the tab receives the model.
  show();
}

}  // namespace pelk::app::views::testing
