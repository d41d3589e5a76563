#include "app/views/people/testing/scene/access_scene.h"

#include "app/views/people/drive_access_controller.h"
#include "app/views/settings/testing/recording_settings_service.h"
#include "app/views/settings/testing/sample_dates.h"
#include "app/views/settings/testing/sample_team.h"

namespace pelk::app::views::testing {

// Answers the people load with the scene's state at once, so that a picture's first frame shows
// it, or never while loading.
class SceneService : public RecordingSettingsService {
 public:
  PeopleState state;
  bool answers = true;
  void loadDrivePeople(const std::string&, std::function<void(const PeopleState&)> loaded) override {
    if (answers && loaded) loaded(state);
  }
};

namespace {

TeamMember memberOf(const PersonAccess& p, const std::string& viewer) {
  static const char* roles[] = {"owner", "admin", "member", "guest"};
  TeamMember m;
  m.id = p.id;
  m.name = p.name;
  m.email = p.email;
  m.role = roles[static_cast<int>(p.role)];
  m.you = p.id == viewer;
  m.suspended = p.suspended;
  return m;
}

}  // namespace

AccessScene::AccessScene(QObject* parent) : QObject(parent) {}
AccessScene::~AccessScene() = default;

void AccessScene::stand() {
  auto* tab = qobject_cast<DriveAccessController*>(controller_.data());
  if (!tab) return;
  SampleDates dates;
  const std::vector<PersonAccess> people = samplePeople(dates);
  // The sample day's afternoon, after every sample time.
  const PeopleDate now = dates.at(16, 30);
  const std::string viewer = people.size() > 1 ? people[1].id : "";
  DrivePeople page = sampleDrivePeople(people, viewer);
  for (const PersonAccess& p : people) page.roster.push_back(memberOf(p, viewer));
  DriveSettings drive;
  drive.id = "sample-drive";
  drive.name = drive_name_.toStdString();
  drive.myAccess = DriveAccess::manage;
  SettingsContext context;
  context.role = TeamRole::admin;
  context.myName = "Theo Marsh";
  context.online = online_;
  context.signedIn = signedIn_;
  if (viewer_ == QLatin1String("owner")) {
    page.you.role = TeamRole::owner;
    context.role = TeamRole::owner;
    page.you.mayAdd = {DriveAccess::manage, DriveAccess::edit, DriveAccess::view};
    page.you.mayAddGuests = true;
  } else if (viewer_ == QLatin1String("member")) {
    page.you.role = TeamRole::member;
    context.role = TeamRole::member;
    page.you.mayAdd = {DriveAccess::edit, DriveAccess::view};
    page.you.mayAddGuests = false;
  } else if (viewer_ == QLatin1String("guest")) {
    page.guestView = true;
    page.you.role = TeamRole::guest;
    page.you.level = DriveAccess::view;
    page.you.ends = now + std::chrono::hours(24 * 5);
    context.role = TeamRole::guest;
    drive.isGuest = true;
    drive.myAccess = DriveAccess::view;
    drive.sharedBy = "Northwind Post";
  }
  service_ = std::make_unique<SceneService>();
  service_->answers = state_ != QLatin1String("loading");
  if (state_ == QLatin1String("unavailable")) {
    service_->state.value = PeopleState::Unavailable{"This gateway doesn\u2019t list a drive\u2019s people yet."};
  } else if (state_ == QLatin1String("failed")) {
    service_->state.value = PeopleState::Failed{"The list of people couldn\u2019t be loaded. Nothing changed."};
  } else {
    service_->state.value = PeopleState::Loaded{page};
  }
  tab->setClock([now] { return now; });
  tab->setService(service_.get());
  tab->setFacts(drive, context);
  if (host_) tab->setAsking(std::make_shared<HostPeopleAsking>(host_, tab->roleGuide()));
  tab->setDriveID(QString::fromStdString(drive.id));
  tab->begin();
}

}  // namespace pelk::app::views::testing
