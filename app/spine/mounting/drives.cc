/*
 * Polls the daemon and turns its answers into DriveMounts, notes and signals. refresh copies what
 * the poll needs, askDrives gathers the answers in the background, and apply spreads them over the
 * model on the GUI thread. Within apply, merge must come first among the steps that walk the
 * mounts, because it creates and renames the objects that the later steps look up by name or id.
 * The answers fail separately: a failed drive list keeps the known mounts, while a failed
 * reachability answer clears what each mount showed.
 */
#include "app/spine/mounting/drives.h"

#include <QMetaObject>
#include <QPointer>

#include "app/spine/daemon/key_waiting_records.h"
#include "app/spine/daemon/shared_client.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/sidebar_rows.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::mounting {

DrivesPoll askDrives(const app::DaemonRequesting& client, const std::vector<std::string>& known, const ClientOn& clientOn,
                     const std::optional<std::string>& group, const std::string& name_refusals) {
  DrivesPoll poll;
  poll.drives = client.request(app::DaemonOp::drives, {});
  poll.reach = client.request(app::DaemonOp::reach, {});
  poll.refusals = client.request(app::DaemonOp::refusals, {});
  // The daemon answers op 49 for the drive of the socket asked, with paths inside that drive, so
  // each drive's own socket is asked and its records are that drive's.
  std::vector<std::string> ids;
  // A failed or unreadable list leaves ids empty, and the known drives are still asked. Otherwise
  // listed drives come first: a list of b, c with a, b known gives b, c, a.
  if (poll.drives.ok()) {
    if (auto listed = app::decodeDriveList(*poll.drives)) {
      for (const app::DriveInfo& d : *listed) ids.push_back(d.id);
    }
  }
  for (const std::string& id : known) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  for (const std::string& id : ids) {
    std::optional<Result<app::Bytes, app::DaemonError>> answer;
    if (group && clientOn) {
      if (auto own = clientOn(platform::join(*group, platform::drive_socket_name(id)))) {
        answer = own->request(app::DaemonOp::refusedPublications, {});
      }
    }
    // The entry is added even when no client could be had, so an id without an answer stays
    // distinct from an id that was not asked.
    poll.refusedPublications.emplace(id, std::move(answer));
  }
  auto keys = client.request(app::DaemonOp::driveKeys, {});
  if (keys.ok()) {
    if (auto waiting = app::decodeDrivesWaitingOnKey(*keys)) {
      // The set is made before it is filled, so a readable answer with no drives gives an empty
      // set and not none. KeyHandover treats the two differently: only none stands for a failed
      // request.
      poll.waiting.emplace();
      for (const auto& w : *waiting) poll.waiting->insert(w.driveID);
    }
  }
  auto text = platform::read_file(name_refusals);
  if (text.ok()) poll.names = app::parseNameRefusals(*text);
  return poll;
}

DrivesServices DrivesServices::live(const desktop::AppPlaces& places, desktop::Defaults& defaults, Notifiers& notifiers) {
  DrivesServices s(DriveServices::live(places, defaults));
  s.client = app::sharedDaemonClient(places.shared());
  // The group is set only together with a client, so the per-drive sockets are not asked when the
  // shared client is missing.
  if (s.client) s.group = places.shared().group();
  s.notifiers = &notifiers;
  return s;
}

Drives::Drives(DrivesServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), log_(desktop::appLogger("host")) {}

QList<QObject*> Drives::mountObjects() const {
  QList<QObject*> out;
  for (DriveMount* m : mounts_) out.append(m);
  return out;
}

void Drives::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  emit shownChanged();
}

// Unlike the setters, this signals even for the drive already requested, so asking twice for the
// same drive is heard twice.
void Drives::requestWindow(std::string drive_id) {
  window_request_ = std::move(drive_id);
  emit windowRequestChanged();
}

void Drives::clearWindowRequest() {
  if (!window_request_) return;
  window_request_.reset();
  emit windowRequestChanged();
}

void Drives::setNote(std::string note) {
  if (note == note_) return;
  note_ = std::move(note);
  emit noteChanged();
}

// The new value is stored before the signal and the callback run, so both can read sessionEnded
// and find the current state.
void Drives::setSessionEnded(bool ended) {
  const bool was = session_ended_;
  session_ended_ = ended;
  if (was == ended) return;
  emit sessionEndedChanged();
  if (onSessionEndedChange) onSessionEndedChange();
}

void Drives::setClosedAfterHandover(int64_t count) {
  if (count == closed_after_handover_) return;
  closed_after_handover_ = count;
  emit closedAfterHandoverChanged();
}

void Drives::refresh() {
  if (!services_.client) {
    setNote("Not connected");
    log_.error("drives unavailable: no app group container");
    return;
  }
  if (asking_) return;
  asking_ = true;
  std::vector<std::string> known;
  for (const DriveMount* m : mounts_) known.push_back(m->id());
  // The background work gets copies and the raw client pointer, not this, so the GUI thread may
  // change the mounts meanwhile. The client must outlive the poll.
  const app::DaemonRequesting* client = services_.client;
  const ClientOn clientOn = services_.drive.clientOn;
  const std::optional<std::string> group = services_.group;
  const std::string refusals = services_.drive.mount.places.nameRefusals();
  inBackground<std::shared_ptr<DrivesPoll>>(
      this,
      [client, known, clientOn, group, refusals] {
        return std::make_shared<DrivesPoll>(askDrives(*client, known, clientOn, group, refusals));
      },
      [this](std::shared_ptr<DrivesPoll> poll) { apply(std::move(*poll)); });
}

void Drives::refreshMountStates() {
  if (mounts_.empty()) return;
  // Every mount was made over services_.drive, so one reading serves them all.
  const std::vector<std::string> suite = services_.drive.mount.suitePaths();
  for (DriveMount* m : mounts_) m->smb().refreshState(suite);
}

void Drives::apply(DrivesPoll poll) {
  // Cleared before anything is signalled, so a handler that calls refresh during this function
  // starts a new poll instead of being dropped.
  asking_ = false;
  handDownIfNewlyWaiting(poll.waiting);
  const std::vector<std::string> moved = merge(poll.drives);
  applyReach(poll.reach);
  applyRefusedPublications(poll);
  if (Notifiers* n = services_.notifiers) {
    // Built after merge and applyReach, so the rows carry this poll's names and reachability. On a
    // failed tally the notifier gets none; on a failed drive list the conflicts notifier gets an
    // empty list.
    std::vector<RefusalRow> rows;
    for (const DriveMount* m : mounts_) rows.push_back({m->name(), m->reach()});
    std::optional<std::map<std::string, app::Refusals>> tallies;
    if (poll.refusals.ok()) tallies = app::decodeRefusalTallies(*poll.refusals);
    n->refusals().consider(rows, tallies);

    std::optional<std::vector<app::DriveInfo>> listed;
    if (poll.drives.ok()) listed = app::decodeDriveList(*poll.drives);
    n->conflicts().consider(listed.value_or(std::vector<app::DriveInfo>{}));

    const desktop::AppLogger names = desktop::appLogger("names");
    for (uint64_t stamp : poll.names.beyondRange) {
      names.error("names: skipped a refused name stamped %{public}llu; the stamp is past what this app can store", stamp);
    }
    n->names().consider(poll.names.refusals);
  }
  for (DriveMount* m : mounts_) askNamesToFixIfDue(*m);
  // Said last, when mounts, reach and notes already match this poll, so a listener that reads them
  // sees the new state.
  for (const std::string& id : moved) emit journalMoved(QString::fromStdString(id));
  emit polled();
}

void Drives::handDownIfNewlyWaiting(const std::optional<std::set<std::string>>& waiting) {
  // The log line below reads waiting without a check, so it relies on KeyHandover not asking for a
  // hand-down when waiting is none.
  const KeyHandover::Step step = keys_.apply(waiting);
  setClosedAfterHandover(step.closedAfterHandover);
  if (!step.handDown) return;
  log_.log("%ld drive(s) are waiting on this Mac's key; handing it down", static_cast<int64_t>(waiting->size()));
  QPointer<Drives> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && self->services_.handDown) self->services_.handDown();
      },
      Qt::QueuedConnection);
}

std::vector<std::string> Drives::merge(const Result<app::Bytes, app::DaemonError>& answer) {
  std::optional<std::vector<app::DriveInfo>> listed;
  if (answer.ok()) listed = app::decodeDriveList(*answer);
  // A failed list changes no mount and no stored journal anchor, so the next good list is compared
  // with the last good one. The note changes only while there are no mounts to show.
  if (!listed) {
    if (mounts_.empty()) setNote("Not connected");
    return {};
  }
  // No File Provider framework on this desktop to tell which drives moved; the views that show a
  // drive's files hear it through journalMoved.
  JournalChanges journals = journalChanges(journals_, *listed);
  journals_ = std::move(journals.journals);
  if (listed->empty()) setNote("No drives yet");
  const desktop::AppPlaces& places = services_.drive.mount.places;
  bool grew = false;
  for (const app::DriveInfo& d : *listed) {
    // Drives are matched by id, so a renamed drive keeps its DriveMount instead of getting a
    // second one.
    auto found = std::find_if(mounts_.begin(), mounts_.end(), [&](const DriveMount* m) { return m->id() == d.id; });
    if (found == mounts_.end()) {
      auto* mount = new DriveMount(d, services_.drive, this);
      mounts_.push_back(mount);
      grew = true;
      // A new mount was built with this record's name, rebuilt note and disk, so the update steps
      // below are skipped for it.
      mount->startIfNeeded();
      continue;
    }
    DriveMount& mount = **found;
    mount.setName(d.name);
    mount.setRebuilt(d.rebuilt);
    mount.setDisk(d.disk);
    SmbMount& smb = mount.smb();
    // The share still holds the old name here, while setName above has already changed the mount's
    // name. Comparing the share is therefore what detects a rename.
    if (smb.share() == d.name) continue;
    const std::string old = smb.share();
    smb.setShare(d.name);
    recordServedNames(places, {d.name});
    if (const auto& path = smb.mountPath()) {
      log_.log("%{public}s is now called %{public}s; relabelling the Locations row, the mount stays at %{public}s", old,
               d.name, *path);
      QPointer<SmbMount> target(&smb);
      // The path and name are copied for the queued call, since path refers to the mount's own
      // state and d to the list, which is gone by then.
      const std::string at = *path;
      const std::string name = d.name;
      QMetaObject::invokeMethod(
          &smb,
          [target, at, name] {
            if (target) SmbMount::ensureLocationsRow(target, target->services(), at, name, [] {});
          },
          Qt::QueuedConnection);
    }
  }
  if (grew) emit mountsChanged();
  // This second pass runs after the loop above has made the missing mounts, so the lookup finds
  // the new drives as well and can use their socket names.
  if (services_.placeNewDrive) {
    for (const app::DriveInfo& d : *listed) {
      auto mount = std::find_if(mounts_.begin(), mounts_.end(), [&](const DriveMount* m) { return m->id() == d.id; });
      if (mount == mounts_.end()) continue;
      std::optional<std::string> socket;
      if (services_.group) socket = platform::join(*services_.group, (*mount)->socketName());
      services_.placeNewDrive(d.id, d.name, socket);
    }
  }
  std::vector<std::string> names;
  for (const app::DriveInfo& d : *listed) names.push_back(d.name);
  // An empty list records nothing, so names recorded earlier are not replaced by an empty set from
  // here.
  if (!names.empty()) recordServedNames(places, names);
  return std::move(journals.changed);
}

void Drives::applyReach(const Result<app::Bytes, app::DaemonError>& answer) {
  std::optional<std::map<std::string, app::Reach>> reaches;
  if (answer.ok()) reaches = app::decodeReachList(*answer);
  std::vector<std::optional<app::Reach>> all;
  bool online = false;
  for (DriveMount* m : mounts_) {
    std::optional<app::Reach> reach;
    // Reach is looked up by drive name, so merge must have applied renames first. A failed answer
    // or an unlisted name gives none, which overwrites the reach kept from the last poll.
    if (reaches) {
      auto at = reaches->find(m->name());
      if (at != reaches->end()) reach = at->second;
    }
    online = online || (reach && reach->state == app::Reach::State::online);
    m->setReach(reach);
    all.push_back(std::move(reach));
  }
  // One online drive is enough for backendAnswered; with no mounts, or after a failed answer, it
  // is false.
  if (online != backend_answered_) {
    backend_answered_ = online;
    emit backendAnsweredChanged();
  }
  // A failed answer counts as not ended, so losing the daemon does not look like the end of a
  // session.
  setSessionEnded(reaches ? app::anySessionEnded(all) : false);
  const app::WaitingSaves waiting = app::waitingSaves(all);
  if (waiting != waiting_) {
    waiting_ = waiting;
    emit waitingChanged();
  }
}

void Drives::applyRefusedPublications(const DrivesPoll& poll) {
  std::map<std::string, std::optional<std::vector<app::RefusedPublication>>> by_drive;
  for (const auto& [id, answer] : poll.refusedPublications) {
    // Drives with no good answer are left out or hold none, and so get no note. The loop below
    // then clears a note they had from an earlier poll.
    if (answer && answer->ok()) by_drive[id] = app::decodeRefusedPublications(**answer);
  }
  const std::map<std::string, std::string> notes = refusalNotes(by_drive);
  for (DriveMount* m : mounts_) {
    auto note = notes.find(m->id());
    m->setRefusalNote(note == notes.end() ? std::nullopt : std::optional<std::string>(note->second));
  }
}

void Drives::askNamesToFixIfDue(DriveMount& mount) {
  const int64_t now = services_.drive.mount.clock->nowNanos();
  // Asked at 100 s, a poll at 159 s is skipped because 59 is under 60, and one at 160 s asks
  // again. The stamp is set when asking and not when answered, so a failed request also waits out
  // the minute.
  if (mount.namesAskedNanos() && now - *mount.namesAskedNanos() < kNamesToFixEveryNanos) return;
  mount.setNamesAskedNanos(now);
  if (!services_.group) return;
  const std::string socket = platform::join(*services_.group, mount.socketName());
  QPointer<DriveMount> target(&mount);
  QMetaObject::invokeMethod(
      &mount,
      [target, socket] {
        if (target) target->refreshNamesToFix(socket);
      },
      Qt::QueuedConnection);
}

}  // namespace pelk::mounting
