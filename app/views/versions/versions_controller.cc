/*
 * Runs the versions sheet as a small state machine around model_. Methods on the GUI thread change
 * the model and call changedModel, which refreshes the rows and then signals QML. load, restore
 * and saveCopy send their requests through ask, which runs them on a worker and brings the replies
 * back to applyList, landRestore and landCopy on the application's thread. Loads may overlap and
 * are told apart by loads_, while a restore and a copy share model_.act, so one of them at a time
 * is under way. A restore or copy the daemon accepted ends with a fresh load and a call to
 * changed_.
 */
#include "app/views/versions/versions_controller.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>

#include "app/account/gateway_dispatch.h"
#include "app/spine/daemon/host_stamp.h"
#include "app/models/trash_model.h"
#include "app/spine/daemon/file_records.h"
#include "app/models/items/mw_kind.h"
#include "app/views/main-window/mw_values_qml.h"
#include "app/services/settings/confirm_fields.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/models/versions/version_texts.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {
namespace {

// "/Film/clip.mov" gives "clip.mov"; a path without a slash comes back whole.
std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/Film/clip.mov" gives "/Film" and "/clip.mov" gives "". Callers add "/" and a name themselves,
// so a file at the root still gets a path with a single leading slash.
std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

VersionsController::Services VersionsController::live() {
  return {[](const std::string& socket) -> Client { return std::make_shared<DaemonClient>(socket, kSeconds); },
          [](std::function<void()> work) { account::runOnWorker(std::move(work)); },
          [] { return app::hostStamp(); },
          [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
          }};
}

VersionsController::VersionsController(VersionsSubject subject, std::string socket, bool mounted, bool online,
                                       Changed changed, Services services, QObject* parent)
    : QObject(parent),
      socket_(std::move(socket)),
      mounted_(mounted),
      changed_(std::move(changed)),
      services_(std::move(services)),
      log_(desktop::appLogger("versions")) {
  // The parameter is empty after this move, so the lines below read the subject from model_.
  model_.subject = std::move(subject);
  // A file starts as loading although nothing has been asked yet, so the first load finds the
  // phase it wants and signals no change.
  model_.phase.kind = model_.subject.isFolder ? VersionsPhase::folder : VersionsPhase::loading;
  model_.offline = !online;
  // Taken once for the life of the controller: headings and "Kept until" texts keep measuring from
  // this moment through every reload.
  model_.now = services_.clock();
}

VersionsController::~VersionsController() = default;

// The rows are brought up to date before the signal, so a handler of modelChanged that reads the
// earlier list sees the same state as the other properties. Call it after every change to model_.
void VersionsController::changedModel() {
  rows_.set(model_.earlier(), model_.now);
  emit modelChanged();
}

// Losing the network only sets the offline flag; requests are not held back by it. Losing the
// mount only clears mounted_, so a list on show stays. A new mount asks for the list only if the
// last load ended in the unmounted phase; a loaded or failed sheet is left as it is.
void VersionsController::update(bool mounted, bool online) {
  if (model_.offline != !online) {
    model_.offline = !online;
    changedModel();
  }
  if (!mounted) {
    mounted_ = false;
    return;
  }
  if (mounted_) return;
  mounted_ = true;
  if (model_.phase.kind == VersionsPhase::unmounted) load();
}

// The outcome goes to the application's thread whether or not the controller is still there: a
// restore that reached the daemon still has the window refresh after the sheet closed.
void VersionsController::ask(DaemonOp op, Bytes body, std::function<void(VersionsController*, const Reply&)> then) {
  Client client = services_.clients(socket_);
  // The worker only carries this pointer along. It is read in the posted call, on the
  // application's thread, and is null there if the controller has been destroyed, so every
  // callback given to ask must test its first argument.
  QPointer<VersionsController> self(this);
  services_.worker([client, op, body = std::move(body), self, then = std::move(then)] {
    // Without a client the callback still runs, with a default error, so a phase or act waiting
    // for the outcome does not hang. The reply is shared so that copying the posted function does
    // not copy its bytes.
    auto reply = std::make_shared<Reply>(client ? client->request(op, body) : Reply(Err(DaemonError{})));
    account::postTo(QCoreApplication::instance(), [self, reply, then] { then(self.data(), *reply); });
  });
}

// Asks for the list again and may be called while an earlier request is still out. A folder sends
// nothing.
void VersionsController::load() {
  if (model_.subject.isFolder) {
    if (model_.phase.kind != VersionsPhase::folder) {
      model_.phase = {VersionsPhase::folder, {}};
      changedModel();
    }
    return;
  }
  // A loaded list stays on show while its successor is read, so a reload does not flicker through
  // loading. Failed and unmounted sheets do go back to loading, and one already loading is not
  // signalled again.
  if (model_.phase.kind != VersionsPhase::loaded && model_.phase != VersionsPhase{VersionsPhase::loading, {}}) {
    model_.phase = {VersionsPhase::loading, {}};
    changedModel();
  }
  // Raising the number makes every request still in flight stale: if load 4 is out when this one
  // becomes 5, the answer to 4 is dropped in applyList.
  const uint64_t number = ++loads_;
  const std::string path = model_.subject.path;
  // A failure is judged by the mount as it was when the request went out, so a drive unmounted
  // while the request runs still reports a failed read.
  const bool mountedAtStart = mounted_;
  ask(DaemonOp::versions, versionsRequest(path, kListLimit),
      [number, path, mountedAtStart](VersionsController* self, const Reply& reply) {
        // A list has no use once the sheet is gone, unlike the outcome of a restore or copy.
        if (self) self->applyList(number, path, mountedAtStart, reply);
      });
}

// A load under way counts too, because the daemon may have read its list before this change. The
// new load supersedes it.
void VersionsController::driveChanged() {
  if (model_.phase.kind != VersionsPhase::loaded && model_.phase.kind != VersionsPhase::loading) return;
  load();
}

void VersionsController::applyList(uint64_t number, const std::string& path, bool mountedAtStart, const Reply& reply) {
  if (number != loads_) {
    log_.debug("versions of %{public}s: an earlier list answered after a later one was asked; it is not shown", path);
    return;
  }
  const std::string name = lastComponent(path);
  if (!reply.ok()) {
    const std::string error = reply.error().description();
    log_.error("versions of %{public}s failed: %{public}s", path, error);
    // The missing file is recognised by the wording of the daemon's error, so this text must match
    // it; otherwise the general sentence is shown. It is tested before the mount, so a missing
    // file is reported as such on an unmounted drive as well.
    if (error.find("no file at") != std::string::npos) {
      model_.phase = {VersionsPhase::failed, name + kMovedAway};
    } else if (mountedAtStart) {
      model_.phase = {VersionsPhase::failed,
                      "PELK DRIVE didn\u2019t answer for this drive, so the versions couldn\u2019t be read. (" + error + ")"};
    } else {
      model_.phase = {VersionsPhase::unmounted, {}};
    }
    changedModel();
    return;
  }
  auto list = decodeVersions(*reply);
  if (!list) {
    log_.error("versions reply for %{public}s did not decode (%ld bytes)", path, static_cast<int64_t>(reply->size()));
    model_.phase = {VersionsPhase::failed,
                    "PELK DRIVE answered, but the list of versions didn\u2019t read. Nothing changed. Try again."};
    changedModel();
    return;
  }
  if (list->more) {
    log_.log("versions of %{public}s: the reply holds the newest %ld and says there are more", path,
             static_cast<int64_t>(list->versions.size()));
  }
  // The list is moved from here on, so the log line above has to take its size first. Versions,
  // window and more are replaced together before the one signal, so the sheet never shows a new
  // list with old retention days.
  model_.versions = std::move(list->versions);
  model_.window = list->retentionSeconds;
  model_.more = list->more;
  model_.phase = {VersionsPhase::loaded, {}};
  changedModel();
}

void VersionsController::restore(const FileVersion& version) {
  // A second request during a restore or copy is dropped without a message.
  if (model_.act.busy()) return;
  // Set before the request goes out, so the guard above already holds for anything that runs from
  // the signal.
  model_.act = {VersionsAct::restoring, version.id, {}};
  changedModel();
  const std::string dateText = versionStampText(static_cast<int64_t>(version.written));
  // The callback gets its own copy because changed_ goes away with the controller, while the
  // window must still hear of a restore that finished later.
  Changed changed = changed_;
  ask(DaemonOp::restoreVersion, idAndLabelRequest(version.id, services_.stamp()),
      [version, dateText, changed](VersionsController* self, const Reply& reply) {
        if (self) {
          self->landRestore(version, dateText, reply);
        } else if (reply.ok() && changed) {
          // Called here only when the controller is gone; otherwise landRestore makes the call, so
          // the window is told once.
          changed();
        }
      });
}

// An error reply ends with its sentence, without a reload. A reply that came but did not decode
// may still stand for a finished restore, so it is shown as failed yet reloads the list and tells
// the window, as a success does.
void VersionsController::landRestore(const FileVersion& version, const std::string& dateText, const Reply& reply) {
  const std::string name = model_.subject.name();
  if (!reply.ok()) {
    const std::string error = reply.error().description();
    log_.error("restore of version %llu failed: %{public}s", version.id, error);
    model_.act = {VersionsAct::failed, 0, name + " wasn\u2019t restored, so nothing changed. Try again. (" + error + ")"};
    changedModel();
    return;
  }
  if (auto restored = decodeRestored(*reply)) {
    log_.log("made version %llu current at %{public}s; kept item %llu as a version", version.id, restored->path,
             restored->id);
    model_.act = {VersionsAct::restored, 0,
                  name + " is back to the " + dateText +
                      " version. The one it replaced is first under the earlier versions."};
  } else {
    log_.error("restore-version reply did not decode (%ld bytes)", static_cast<int64_t>(reply->size()));
    model_.act = {VersionsAct::failed, 0, "PELK DRIVE couldn\u2019t confirm the restore. Check the list before you try again."};
  }
  changedModel();
  // load leaves model_.act alone, so the outcome's sentence stays up while the list is read again.
  load();
  if (changed_) changed_();
}

// Follows the same course as restore, with the same guard and the same handling of a closed sheet.
// The copy is made by restoring the version's id to a new path next to the file.
void VersionsController::saveCopy(const FileVersion& version) {
  if (model_.act.busy()) return;
  model_.act = {VersionsAct::copying, version.id, {}};
  changedModel();
  const std::string& path = model_.subject.path;
  // For "/Film/clip.mov" the parent is "/Film", so the copy is asked for as "/Film/" and the name
  // versionCopyName gives.
  const std::string destination =
      parentOf(path) + "/" + versionCopyName(lastComponent(path), static_cast<int64_t>(version.written));
  Changed changed = changed_;
  ask(DaemonOp::trashRestoreTo, restoreToRequest(version.id, destination, services_.stamp()),
      [version, destination, changed](VersionsController* self, const Reply& reply) {
        if (self) {
          self->landCopy(version, destination, reply);
        } else if (reply.ok() && changed) {
          changed();
        }
      });
}

void VersionsController::landCopy(const FileVersion& version, const std::string& destination, const Reply& reply) {
  if (!reply.ok()) {
    const std::string error = reply.error().description();
    log_.error("save as a copy of version %llu failed: %{public}s", version.id, error);
    model_.act = {VersionsAct::failed, 0, "The copy wasn\u2019t made, so nothing changed. Try again. (" + error + ")"};
    changedModel();
    return;
  }
  // The sentence names the path from the reply, not the one asked for, since the two can differ;
  // the log line keeps both.
  if (auto copied = decodeRestored(*reply)) {
    log_.log("saved version %llu as a copy at %{public}s (asked for %{public}s)", version.id, copied->path,
             destination);
    model_.act = {VersionsAct::copied, 0,
                  "Saved as " + lastComponent(copied->path) + " in " + models::restoredPlaceText(copied->path) +
                      ". It\u2019s a file of its own now, so it leaves this list."};
  } else {
    log_.error("save-as-copy reply did not decode (%ld bytes)", static_cast<int64_t>(reply->size()));
    model_.act = {VersionsAct::failed, 0, "PELK DRIVE couldn\u2019t confirm the copy. Check the folder before you try again."};
  }
  changedModel();
  load();
  if (changed_) changed_();
}

// Finds a listed version by its decimal id text. Text that is not a number, the empty one
// included, gives null, and so does an entry with bit 0x01 set: flags 0x03 is skipped, 0x02 is
// returned. The pointer leads into model_.versions and must not be kept past the next applied
// list.
const FileVersion* VersionsController::earlierOf(const QString& id) const {
  bool ok = false;
  const uint64_t wanted = id.toULongLong(&ok);
  if (!ok) return nullptr;
  for (const FileVersion& v : model_.versions) {
    if (v.id == wanted && (v.flags & 0x01) == 0) return &v;
  }
  return nullptr;
}

void VersionsController::restoreVersion(const QString& id) {
  // Passes a copy, so the version stays valid if the list is replaced while restore is still
  // running.
  if (const FileVersion* v = earlierOf(id)) restore(FileVersion(*v));
}

void VersionsController::saveCopyOf(const QString& id) {
  if (const FileVersion* v = earlierOf(id)) saveCopy(FileVersion(*v));
}

bool VersionsController::isEarlier(const QString& id) const { return earlierOf(id) != nullptr; }

QString VersionsController::selectionText(const QString& id) const {
  const FileVersion* v = earlierOf(id);
  if (!v) return QStringLiteral("Pick a version");
  return q(versionStampText(static_cast<int64_t>(v->written)) + " selected");
}

QString VersionsController::copyHelp(const QString& id) const {
  const FileVersion* v = earlierOf(id);
  if (!v) return {};
  return q("Saves it beside the file as " + versionCopyName(model_.subject.name(), static_cast<int64_t>(v->written)));
}

QString VersionsController::restoreHelp(const QString& id) const {
  const FileVersion* v = earlierOf(id);
  if (!v) return {};
  return q("Make the " + versionStampText(static_cast<int64_t>(v->written)) + " version current");
}

QVariantMap VersionsController::restoreConfirm(const QString& id) const {
  const FileVersion* v = earlierOf(id);
  if (!v) return {};
  // The days come from the retention of the last applied list.
  const SettingsConfirm c =
      SettingsConfirm::restoreVersion(model_.subject.name(), versionStampText(static_cast<int64_t>(v->written)),
                                      model_.subject.drive, retentionDays(model_.window));
  return confirmFields(c);
}

QString VersionsController::name() const { return q(model_.subject.name()); }
QString VersionsController::shownName() const { return q(views::shownName(model_.subject.name())); }
QString VersionsController::path() const { return q(model_.subject.path); }
QString VersionsController::drive() const { return q(model_.subject.drive); }

QString VersionsController::kindSymbol() const {
  // The full qualification is needed: inside the class the bare name would find this member
  // instead of the free function.
  return q(std::string(::pelk::app::views::kindSymbol(kindFromExtension(model_.subject.name(), model_.subject.isFolder))));
}

// QML compares these texts, so they must stay as they are. A kind added without a case here would
// read as empty.
QString VersionsController::phase() const {
  switch (model_.phase.kind) {
    case VersionsPhase::failed: return QStringLiteral("failed");
    case VersionsPhase::loading: return QStringLiteral("loading");
    case VersionsPhase::loaded: return QStringLiteral("loaded");
    case VersionsPhase::folder: return QStringLiteral("folder");
    case VersionsPhase::unmounted: return QStringLiteral("unmounted");
  }
  return {};
}

QString VersionsController::failedText() const { return q(model_.phase.sentence); }
QString VersionsController::summaryLine() const { return q(model_.summaryLine()); }

QString VersionsController::moreNote() const {
  if (!model_.more) return {};
  // Counts the whole stored list, the entry flagged 0x01 included.
  return q("Showing the newest " + groupedCount(model_.versions.size()) + ". Older ones are still kept on the drive.");
}

QString VersionsController::noEarlierText() const {
  return q("When " + model_.subject.name() + " is saved again, the version it replaces stays here for " +
           daysText(retentionDays(model_.window)) + ".");
}

QVariant VersionsController::current() const {
  auto v = model_.current();
  if (!v) return {};
  return QVariantMap{{QStringLiteral("id"), QString::number(v->id)},
                     {QStringLiteral("stamp"), q(versionStampText(static_cast<int64_t>(v->written)))},
                     {QStringLiteral("size"), q(versionDetailText(*v))}};
}

QVariant VersionsController::item() const {
  if (!model_.subject.item) return {};
  return QVariant::fromValue(MWItemValue(*model_.subject.item));
}

QString VersionsController::act() const {
  switch (model_.act.kind) {
    case VersionsAct::restoring: return QStringLiteral("restoring");
    case VersionsAct::copying: return QStringLiteral("copying");
    case VersionsAct::restored: return QStringLiteral("restored");
    case VersionsAct::copied: return QStringLiteral("copied");
    case VersionsAct::failed: return QStringLiteral("failed");
    case VersionsAct::idle: return QStringLiteral("idle");
  }
  return {};
}

// Finished acts store 0 as their version, so the id is given only while busy and QML does not see
// "0" as one.
QString VersionsController::actVersion() const { return model_.act.busy() ? QString::number(model_.act.version) : QString(); }
QString VersionsController::actText() const { return q(model_.act.sentence); }

}  // namespace pelk::app::views
