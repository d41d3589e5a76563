/*
 * Joins the new-drive sheet to the account model, the drive list and this computer's settings.
 * context() and phase() are worked out on each call, and `changed` tells the sheet to ask again.
 * create() starts a chain that shares one Finish: the account model's callback brings the id, then
 * come the people, the mounting and the colour, and last the account's done(). A step that fails
 * is logged and the chain goes on; people and mounting also leave a note in the context. The
 * callbacks hold a QPointer, since the sheet can go while they are pending.
 */
#include "app/views/create-drive/create_drive_live.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/account/account_model.h"
#include "app/account/gateway_dispatch.h"
#include "app/models/default_disk.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/mount_on_demand.h"
#include "app/views/create-drive/model/cd_making.h"
#include "app/views/create-drive/model/cd_rules.h"
#include "app/services/settings/people/drive_people.h"
#include "app/services/settings/people/people_bodies.h"
#include "app/models/drive_colour_files.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/autostart_entry.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views::createdrive {
namespace {

const char* const kGone = "That isn\u2019t on your team any more, or you can\u2019t see it now.";

// A null account gives the default view. The creation and the offline state are copied whether or
// not anybody is signed in.
CDAccountView accountView(const account::AccountModel* account) {
  CDAccountView v;
  if (!account) return v;
  if (const account::SignedIn* s = account->state().session()) {
    v.signedIn = true;
    v.orgName = s->orgName;
    v.role = s->role;
  }
  v.creation = account->creation();
  v.offline = account->offline();
  return v;
}

}  // namespace

// What finishing one made drive needs, and what it came to.
struct CreateDriveLive::Finish {
  // Empty until the account model's callback brings it; create() fills in the creation, colour and
  // mounting before that.
  std::string id;
  CDCreation creation;
  std::string colour;
  mounting::CreationChoice mounting;
  // Filled by finishNewDrive() and then only read, so an index into it stays good from one answer
  // to the next.
  std::vector<AddRequest> requests;
  // Counts people, not requests.
  size_t notAdded = 0;
};

CreateDrivePieces CreateDrivePieces::live() {
  CreateDrivePieces p;
  p.colours = driveColourNames();
  p.colourIcon = [](const std::string& colour, const std::string& id) {
    return mounting::makeDriveIcon(desktop::AppPlaces::fromEnvironment(), colour, id);
  };
  // The entry's path is worked out at each call, not once when the pieces are made.
  p.loginRegistered = [] { return desktop::autostartRegistered(desktop::autostartEntryPath()); };
  p.registerLogin = [] {
    return desktop::writeAutostartEntry(desktop::autostartEntryPath(),
                                        QCoreApplication::applicationFilePath().toStdString());
  };
  return p;
}

CreateDriveLive::CreateDriveLive(CreateDrivePieces pieces, QObject* parent) : QObject(parent), pieces_(std::move(pieces)) {
  connectModels();
}

CreateDriveLive::~CreateDriveLive() { *alive_ = false; }

// Both context() and phase() derive from these models, so each of their signals is passed on as
// `changed`.
void CreateDriveLive::connectModels() {
  if (pieces_.people) pieces_.people->context = this;
  if (auto* a = pieces_.account) {
    connect(a, &account::AccountModel::stateChanged, this, &CreateDriveLive::changed);
    connect(a, &account::AccountModel::creationChanged, this, &CreateDriveLive::changed);
    connect(a, &account::AccountModel::offlineChanged, this, &CreateDriveLive::changed);
  }
  if (auto* d = pieces_.drives) connect(d, &mounting::Drives::mountsChanged, this, &CreateDriveLive::changed);
  emit changed();
}

// `taken` holds the names of the drives listed and railSlot is their count: with three drives
// listed it is 3. A remembered default disk takes the place of the disk given in the pieces.
CDContext CreateDriveLive::context() const {
  CDContext c;
  const CDAccountView account = accountView(pieces_.account);
  c.org = account.signedIn ? account.orgName : "your team";
  c.colours = pieces_.colours;
  if (pieces_.drives) {
    for (const mounting::DriveMount* m : pieces_.drives->mounts()) c.taken.push_back(m->name());
    c.railSlot = static_cast<int>(pieces_.drives->mounts().size());
  }
  c.disk = pieces_.disk;
  if (pieces_.defaults)
    if (auto disk = models::loadDefaultDisk(*pieces_.defaults)) c.disk = disk->name;
  c.mountingNote = mountingNote_;
  c.team = team_;
  c.peopleNote = peopleNote_;
  return c;
}

// The creation's text is compared as an id only once its kind is `created`, so the kind is checked
// first. Null covers a missing model, an unfinished creation and a drive not yet in the list.
mounting::DriveMount* CreateDriveLive::listedDrive() const {
  if (!pieces_.account || !pieces_.drives) return nullptr;
  const auto& creation = pieces_.account->creation();
  if (!creation || creation->kind != account::DriveCreation::Kind::created) return nullptr;
  for (mounting::DriveMount* m : pieces_.drives->mounts())
    if (m->id() == creation->text) return m;
  return nullptr;
}

CDPhase CreateDriveLive::phase() const {
  return livePhase(accountView(pieces_.account), sent_, listedDrive() != nullptr);
}

// A creation still under way is kept, so a sheet opened again meanwhile shows it. Any other is
// cleared, or the new sheet would start on the last one's outcome.
void CreateDriveLive::appear() {
  if (auto* a = pieces_.account; a && a->creation() && a->creation()->kind != account::DriveCreation::Kind::creating)
    a->clearCreation();
  readTeam();
}

void CreateDriveLive::readTeam() {
  const CDAccountView account = accountView(pieces_.account);
  if (!account.signedIn || !makesDrives(account.role) || !pieces_.people) return;
  // signedIn is set only when there is a session, so the check above covers this dereference.
  const std::string org = pieces_.account->state().session()->orgID;
  QPointer<CreateDriveLive> self(this);
  account::sendPeopleRequest(
      *pieces_.people, "GET", "/v1/orgs/" + org + "/people", std::nullopt, {}, kGone, "read the team for a new drive",
      [self](account::PeopleWire::Answer answer) {
        if (!self) return;
        // Stays empty both when the request fails and when the body cannot be read as a page, so
        // the two share one path below.
        std::optional<account::PeopleWire::OrgPage> page;
        if (auto* ok = std::get_if<account::PeopleWire::Answer::Ok>(&answer.value))
          page = account::PeopleWire::readOrgPage(ok->body);
        if (page) {
          self->team_ = teamMembers(*page);
        } else {
          self->log_.error("the team could not be read for New drive (%{public}s); Add people now shows nobody",
                           page ? std::string("ok") : answer.logToken());
          // An empty list and not nullopt, which the picker would go on showing as reading.
          self->team_ = std::vector<TeamMember>{};
        }
        emit self->changed();
      });
}

// Copies what the finishing needs out of the draft, because the callbacks run later and must not
// depend on the caller's object. The note about people from an earlier try is cleared before the
// sheet redraws.
void CreateDriveLive::create(const CDDraft& draft) {
  if (!pieces_.account) return;
  sent_ = cleanName(draft.name);
  auto finish = std::make_shared<Finish>();
  finish->creation = creationOf(draft, team_);
  finish->colour = draft.colour;
  finish->mounting = draft.mounting;
  peopleNote_.reset();
  emit changed();
  QPointer<CreateDriveLive> self(this);
  pieces_.account->createDrive(draft.name, finish->creation.whoWord,
                               [self, finish](const std::string& id, account::AccountModel::Done done) {
                                 // done() tells the account model that the finishing is over. With
                                 // the controller gone there is nothing left to finish here, so it
                                 // is called at once.
                                 if (!self) return done();
                                 finish->id = id;
                                 self->finishNewDrive(finish, std::move(done));
                               });
}

// The requests are made once, from a single reading of the clock, and then sent from index 0.
// Mounting comes before the colour because applyColour() ends the chain by calling done(), perhaps
// only after work on another thread.
void CreateDriveLive::finishNewDrive(std::shared_ptr<Finish> finish, std::function<void()> done) {
  finish->requests = newDriveRequests(finish->creation.people, pieces_.now());
  QPointer<CreateDriveLive> self(this);
  addPeople(finish, 0, [self, finish, done = std::move(done)] {
    if (!self) return done();
    if (finish->notAdded > 0) self->peopleNote_ = peopleNotAdded(finish->notAdded);
    self->applyMounting(*finish);
    self->applyColour(finish, done);
  });
}

// Sends one request at a time: each answer starts the next index, and past the last one `next`
// runs. A refusal does not stop the rest. With one request for two people and another for one
// Guest, a refusal of the second leaves notAdded at 1.
void CreateDriveLive::addPeople(std::shared_ptr<Finish> finish, size_t request, std::function<void()> next) {
  if (request >= finish->requests.size()) return next();
  const AddRequest& add = finish->requests[request];
  // With nowhere to send requests, everybody counts as not added: requests of two people and one
  // give 3.
  if (!pieces_.people) {
    finish->notAdded += add.people.size();
    return addPeople(finish, request + 1, std::move(next));
  }
  std::vector<std::string> ids;
  for (const TeamMember& m : add.people) ids.push_back(m.id);
  QPointer<CreateDriveLive> self(this);
  account::sendPeopleRequest(
      *pieces_.people, "POST", "/v1/drives/" + finish->id + "/people", addPeopleBody(ids, finish->creation.level, add.ends),
      {}, kGone, "add people to a new drive",
      [self, finish, request, next = std::move(next)](account::PeopleWire::Answer answer) mutable {
        // The remaining requests are not sent, but `next` still runs so that done() is reached.
        if (!self) return next();
        if (!std::holds_alternative<account::PeopleWire::Answer::Ok>(answer.value)) {
          self->log_.error("new drive %{public}s: the people picked were not added (%{public}s)", finish->id,
                           answer.logToken());
          finish->notAdded += finish->requests[request].people.size();
        }
        self->addPeople(finish, request + 1, std::move(next));
      });
}

// Records the choice first and then sees to the login entry, which mounting at start-up depends
// on. Without defaults neither happens.
void CreateDriveLive::applyMounting(const Finish& finish) {
  if (!pieces_.defaults) return;
  mounting::MountOnDemand mounts(*pieces_.defaults);
  mounts.apply(finish.mounting, finish.id);
  // Nothing to write when start-up was not chosen, when there is no way to ask about the entry, or
  // when it is already there.
  if (!finish.mounting.startUp || !pieces_.loginRegistered || pieces_.loginRegistered()) return;
  // Having no writer counts as a failure, so it takes the same path as a write that failed.
  const std::optional<std::string> failed =
      pieces_.registerLogin ? pieces_.registerLogin() : std::optional<std::string>("nothing writes the login entry");
  if (!failed) return;
  log_.error("login item not registered for %{public}s, so mount at startup is off: %{public}s", finish.id, *failed);
  // Takes back only the start-up moment; the other choices recorded by apply() stand. The note
  // tells the sheet why.
  mounts.set(mounting::Moment::startUp, finish.id, false);
  mountingNote_ = kMountingNote;
}

// Pitch, or having no icon maker, ends the chain at once. Otherwise the colour is recorded only
// after its icon was made, so a failed icon leaves no record of a colour the drive does not show.
void CreateDriveLive::applyColour(std::shared_ptr<Finish> finish, std::function<void()> done) {
  // The palette's names come as their art's files ("pitch"), the new draft's as "Pitch": either is Pitch.
  if (mounting::driveColourArtName(QString::fromStdString(finish->colour)) == QStringLiteral("pitch") ||
      !pieces_.colourIcon) {
    emit changed();
    return done();
  }
  // Held as a QObject for postWhileThere; it was made from `this`, so the cast back to
  // CreateDriveLive below holds.
  QPointer<QObject> self(this);
  // The icon function is copied into the task, so the worker does not touch pieces_, which belongs
  // to the GUI thread.
  account::runOnWorker([self, finish, icon = pieces_.colourIcon, done = std::move(done)]() mutable {
    std::optional<std::string> failed = icon(finish->colour, finish->id);
    account::postWhileThere(self, [self, finish, failed = std::move(failed), done = std::move(done)] {
      auto* live = static_cast<CreateDriveLive*>(self.data());
      if (failed) {
        live->log_.error("new drive %{public}s kept Pitch: %{public}s was not applied (%{public}s)", finish->id,
                         finish->colour, *failed);
      } else if (live->pieces_.defaults) {
        (void)live->pieces_.defaults->set("driveColour." + finish->id, finish->colour);
      }
      emit live->changed();
      done();
    });
  });
}

void CreateDriveLive::stopWaiting() {
  if (pieces_.account) pieces_.account->stopWaiting();
}

void CreateDriveLive::close() {
  if (pieces_.close) pieces_.close();
}

// The id is copied before clearCreation(), because listedDrive() finds the drive through the
// creation being cleared. A drive found also means the account is not null.
void CreateDriveLive::land() {
  mounting::DriveMount* listed = listedDrive();
  if (!listed) return close();
  const std::string id = listed->id();
  pieces_.account->clearCreation();
  if (pieces_.land) pieces_.land(id);
}

}  // namespace pelk::app::views::createdrive
