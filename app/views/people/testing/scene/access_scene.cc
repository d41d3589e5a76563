/*
 * Stands a drive's Access tab on recorded page texts instead of a live gateway. `stand` parses the
 * drive and team pages, takes the drive's facts and the viewer's context from them, and loads a
 * SceneService with the state to show and any recorded change. It then hands the controller its
 * clock, service, facts and host before beginning it. The service answers inside the call, and its
 * first recorded change switches later loads to the page read afterwards.
 */
#include "app/views/people/testing/scene/access_scene.h"

#include <QtQml/qqmlinfo.h>

#include <algorithm>
#include <optional>

#include "app/account/people_wire.h"
#include "app/views/people/drive_access_controller.h"
#include "app/services/settings/people_outcome.h"
#include "app/services/settings/live/live_settings_gateway.h"
#include "app/services/settings/testing/recording_settings_service.h"

namespace pelk::app::views::testing {

namespace wire = account::PeopleWire;

// Answers the people load with the scene's state at once, so that a picture's first frame shows
// it, or never while loading; a level change with the recorded answer, and the loads after it
// with the page read after that answer.
class SceneService : public RecordingSettingsService {
 public:
  PeopleState state;
  bool answers = true;
  std::optional<wire::Answer> changeAnswer;
  PeopleState afterChange;
  std::string driveName;
  // Never reset here; each `stand` makes a new service, which starts again from `state`.
  bool changed = false;

  // With `answers` false the callback is dropped uncalled, which is what keeps the tab loading.
  void loadDrivePeople(const std::string&, std::function<void(const PeopleState&)> loaded) override {
    if (answers && loaded) loaded(changed ? afterChange : state);
  }
  void changeAccess(const PersonAccess& person, const std::string& drive, DriveAccess level,
                    std::optional<SettingsDate> ends, SettingsAnswer answer) override {
    if (!changeAnswer) return RecordingSettingsService::changeAccess(person, drive, level, ends, std::move(answer));
    // Set before answering, so a load started from within the answer already gets `afterChange`.
    changed = true;
    answer(changedAccessOutcome(*changeAnswer, person.firstName(), level, driveName));
  }
};

namespace {

struct Read {
  std::string driveID;
  DrivePeople people;
};

// The drive's people as the live service makes them of the two pages; none when either does not read.
std::optional<Read> peopleOf(const QString& drivePage, const QString& teamPage, PeopleDate now) {
  const std::optional<wire::DrivePage> drive = wire::readDrivePage(drivePage.toStdString());
  const std::optional<wire::OrgPage> team = wire::readOrgPage(teamPage.toStdString());
  if (!drive || !team) return std::nullopt;
  Read read{drive->driveID, DrivePeople::fromPage(*drive, now)};
  // `fromPage` sees only the drive page, so the roster has to be filled from the team page here.
  read.people.roster = teamMembers(*team);
  return read;
}

}  // namespace

AccessScene::AccessScene(QObject* parent) : QObject(parent) {}
// Defined here because deleting the `unique_ptr` needs the complete SceneService, which the header
// only declares.
AccessScene::~AccessScene() = default;

void AccessScene::stand() {
  auto* tab = qobject_cast<DriveAccessController*>(controller_.data());
  if (!tab) return;
  const PeopleDate now{std::chrono::milliseconds(static_cast<int64_t>(now_))};
  const QString team = pages_.value(QStringLiteral("team")).toString();
  const std::optional<Read> read = peopleOf(pages_.value(QStringLiteral("drive")).toString(), team, now);
  if (!read) {
    qmlWarning(this) << "the recorded pages do not read";
    return;
  }
  const DrivePeople* people = &read->people;
  // The viewer may be missing from the roster; `myName` is then left empty.
  const auto you = std::ranges::find_if(people->roster, [](const TeamMember& m) { return m.you; });
  DriveSettings drive;
  drive.id = read->driveID;
  drive.name = drive_name_.toStdString();
  drive.myAccess = people->you.level;
  drive.isGuest = people->you.role == TeamRole::guest;
  if (drive.isGuest) drive.sharedBy = shared_by_.toStdString();
  SettingsContext context;
  context.role = people->you.role;
  context.myName = you == people->roster.end() ? std::string() : you->name;
  context.online = online_;
  // Offline, the pages on screen are the last ones read.
  if (!online_) context.lastUpdated = now;
  context.signedIn = signedIn_;

  service_ = std::make_unique<SceneService>();
  service_->driveName = drive.name;
  // "loading" only silences the service: it still falls to the last branch below and holds a
  // Loaded value that is never delivered. A state string not named here also counts as loaded.
  service_->answers = state_ != QLatin1String("loading");
  if (state_ == QLatin1String("unavailable")) {
    service_->state.value = PeopleState::Unavailable{"This gateway doesn\u2019t list a drive\u2019s people yet."};
  } else if (state_ == QLatin1String("failed")) {
    service_->state.value = PeopleState::Failed{"The list of people couldn\u2019t be loaded. Nothing changed."};
  } else {
    service_->state.value = PeopleState::Loaded{*people};
  }
  // Without a recorded change `changeAnswer` stays empty, and level changes go to the recording
  // base class.
  const QVariantMap change = pages_.value(QStringLiteral("change")).toMap();
  if (!change.isEmpty()) {
    const std::optional<Read> after = peopleOf(change.value(QStringLiteral("drive")).toString(), team, now);
    if (!after) {
      qmlWarning(this) << "the page recorded after the change does not read";
      return;
    }
    service_->changeAnswer = wire::readPeopleAnswer("PATCH", change.value(QStringLiteral("status")).toInt(),
                                                    change.value(QStringLiteral("body")).toString().toStdString(),
                                                    kNotOnTeam);
    service_->afterChange.value = PeopleState::Loaded{after->people};
  }
  // The clock stands still, so a grant ending 5 days after `now` stays 5 days ahead however late
  // the scene is drawn.
  tab->setClock([now] { return now; });
  // The tab gets a raw pointer; `service_` keeps ownership.
  tab->setService(service_.get());
  tab->setFacts(drive, context);
  if (host_) tab->setAsking(std::make_shared<HostPeopleAsking>(host_, tab->roleGuide()));
  tab->setDriveID(QString::fromStdString(drive.id));
  // Comes last because a load is answered before the call returns, so the service, facts and drive
  // ID must already be in place.
  tab->begin();
}

}  // namespace pelk::app::views::testing
