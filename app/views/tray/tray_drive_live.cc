/*
 * Turns one mounted drive into a map the tray can show, and runs the drive's actions. State is
 * read from the mount on demand; the mount's signals are merged into driveChanged, which tells the
 * view to read again. An eject goes through ejectThen, a background check for unfinished saves,
 * afterSavingQuestion, a probe of the drive, afterCheck and guardedEject, with a safeguard answer
 * needed before the last step. Much of this resumes later, so callbacks hold a QPointer to the row
 * and the pointers are tested again after each gap.
 */
#include "app/views/tray/tray_drive_live.h"

#include <sys/stat.h>

#include <cmath>

#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/eject/drive_activity.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/spine/tokens/spend_check.h"
#include "platform/desktop/file_manager.h"
#include "app/views/tray/model/tray_drive.h"

namespace pelk::app::views {

using spine::Safeguard::Action;
using spine::Safeguards;

namespace {
QString text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TrayDriveServices TrayDriveServices::live(const desktop::AppPlaces& places, const desktop::Defaults* defaults) {
  TrayDriveServices s;
  // Gives no socket path unless the group folder exists and is a directory, and ejectThen then
  // skips the saving question. `places` is captured by value because the lambda outlives this
  // call.
  s.socketPath = [places](const std::string& id) -> std::optional<std::string> {
    struct stat st {};
    if (::stat(places.shared().group().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return mounting::driveSocketPath(places, id);
  };
  s.savingQuestion = [](const std::string& socket, const std::string& mount_path, const std::string& share) {
    return mounting::stillSavingNotice(socket, mount_path, share);
  };
  s.waitForSave = [](const std::string& socket) {
    return mounting::waitUntilSaved(mounting::ActivityPolling::live(socket));
  };
  s.openFolder = [](const std::string& path) { desktop::FileManager::live().showFolder(path); };
  // Holds `defaults` as a bare pointer, so it must outlive these services; null yields no image. A
  // stored colour without art also yields an empty string. The name is percent-encoded to stay one
  // piece of the URL: "Deep Blue" would become "Deep%20Blue".
  s.image = [defaults](const std::string& id) -> QString {
    if (!defaults) return {};
    const QString name = text(mounting::storedDriveColourName(*defaults, id));
    if (!mounting::driveColourArtName(name)) return {};
    return QStringLiteral("image://drivecolour/") + QString::fromUtf8(QUrl::toPercentEncoding(name));
  };
  return s;
}

// `mount` is dereferenced in the initialisers, so it must not be null here, although later methods
// do test for it.
TrayDriveLive::TrayDriveLive(mounting::DriveMount* mount, Safeguards* safeguards, mounting::Drives* drives,
                             SettingsNavigator* navigator, TrayDriveServices services, QObject* parent)
    : QObject(parent),
      mount_(mount),
      smb_(&mount->smb()),
      safeguards_(safeguards),
      drives_(drives),
      navigator_(navigator),
      services_(std::move(services)),
      log_(desktop::appLogger("host")) {
  connect(mount, &mounting::DriveMount::nameChanged, this, &TrayDriveLive::driveChanged);
  // One slot serves all four signals, since drive() rebuilds the whole map anyway.
  for (auto signal : {&mounting::SmbMount::workingChanged, &mounting::SmbMount::mountPathChanged,
                      &mounting::SmbMount::failureChanged, &mounting::SmbMount::statusLineChanged}) {
    connect(smb_, signal, this, &TrayDriveLive::driveChanged);
  }
}

std::string TrayDriveLive::state() const {
  if (!smb_) return std::string(rawValue(TrayDriveState::notMounted));
  const auto& failure = smb_->failure();
  return std::string(rawValue(trayDriveState({smb_->working(), smb_->mounted(), failure.failure, failure.whileMounted})));
}

// True only for a non-empty failure that was not recorded while mounted. A mount in progress, or
// one that has succeeded, hides an earlier failure.
bool TrayDriveLive::failedToMount() const {
  if (!smb_ || smb_->working() || smb_->mounted()) return false;
  const auto& failure = smb_->failure();
  return !failure.whileMounted && failure.failure && !failure.failure->empty();
}

QVariantMap TrayDriveLive::drive() const {
  if (!mount_ || !smb_) return {};
  const std::string& id = mount_->id();
  return {{"id", text(id)},
          {"name", text(mount_->name())},
          {"image", services_.image ? services_.image(id) : QString()},
          {"ghostDark", services_.ghostDark},
          {"ghostLight", services_.ghostLight},
          {"state", text(state())},
          {"line", text(smb_->statusText().text)},
          {"failed", failedToMount()},
          {"workspace", text(workspace_)}};
}

void TrayDriveLive::setWorkspaceText(const QString& t) {
  // Unchanged text returns early, so setting the same value again does not make the view reread
  // the row.
  if (t.toStdString() == workspace_) return;
  workspace_ = t.toStdString();
  emit driveChanged();
}

void TrayDriveLive::open() {
  if (!mount_) return;
  // The drive is requested before the window opens, so the request is already in place when it
  // appears.
  if (drives_) drives_->requestWindow(mount_->id());
  if (openWindow) openWindow();
}

void TrayDriveLive::openInFinder() {
  if (!smb_ || !smb_->mountPath()) return;
  if (services_.openFolder) services_.openFolder(*smb_->mountPath());
}

void TrayDriveLive::settings() {
  if (!mount_) return;
  if (navigator_) {
    navigator_->setDriveTab(DriveTab::general);
    navigator_->ask(WindowAsk{WindowAsk::Drive{mount_->id(), DriveTab::general}});
  }
  if (openWindow) openWindow();
}

void TrayDriveLive::mount() {
  if (safeguards_ && smb_) safeguards_->mountUnprompted(smb_);
}

// `done` reports that this stage is over, not that the drive was ejected: when a question is put,
// it runs once the question has been asked. The wrapper lets an empty `done` be called, which
// would otherwise throw.
void TrayDriveLive::ejectThen(std::function<void()> done) {
  auto finished = [done] {
    if (done) done();
  };
  if (!smb_ || !safeguards_ || !mount_) return finished();
  const std::string name = mount_->name();
  const auto& path = smb_->mountPath();
  const auto socket = services_.socketPath ? services_.socketPath(mount_->id()) : std::nullopt;
  // Without a mount path, a socket or a way to ask, there is no saving check to make, so the flow
  // goes straight on to the probe.
  if (!path || !socket || !services_.savingQuestion) return afterSavingQuestion(std::nullopt, name, finished);
  const auto ask = services_.savingQuestion;
  // The worker gets copies of the strings, so it does not touch the mount or this row while they
  // may be changing.
  const std::string mount_path = *path;
  const std::string share = smb_->share();
  const std::string socket_path = *socket;
  QPointer<TrayDriveLive> self(this);
  mounting::inBackground<std::optional<mounting::SavingNotice>>(
      this, [ask, socket_path, mount_path, share] { return ask(socket_path, mount_path, share); },
      [self, name, finished](std::optional<mounting::SavingNotice> saving) {
        if (self) self->afterSavingQuestion(std::move(saving), name, finished);
      });
}

void TrayDriveLive::afterSavingQuestion(std::optional<mounting::SavingNotice> saving, std::string name,
                                        std::function<void()> done) {
  if (!smb_ || !safeguards_) return done();
  if (saving) {
    QPointer<TrayDriveLive> self(this);
    Safeguards::Question q;
    q.title = saving->title;
    q.cost = saving->detail;
    q.verb = "Eject anyway";
    // The person has already chosen to eject despite the save, so this is the one path that passes
    // false for idle_check.
    q.go = [self](const spine::SafeguardAnswer& answer) {
      if (self) self->guardedEject(Action::ejectWithFilesOpen, false, answer);
    };
    // Wait uses the same action as "Eject anyway", because wait() checks the token against that
    // action and later ejects with the same answer.
    q.alternate = Safeguards::Alternate{"Wait", [self](const spine::SafeguardAnswer& answer) {
                                          if (self) self->wait(Action::ejectWithFilesOpen, answer);
                                        }};
    safeguards_->ask(door, Action::ejectWithFilesOpen, std::move(q));
    return done();
  }
  QPointer<TrayDriveLive> self(this);
  smb_->ejectProbe([self, name, done](spine::EjectProbe probe) {
    if (!self) return done();
    self->afterCheck(std::move(probe), name, done);
  });
}

// A probe of kind none takes the idle action with no title or cost text; any other kind asks with
// the cost spelled out.
void TrayDriveLive::afterCheck(spine::EjectProbe probe, std::string name, std::function<void()> done) {
  if (!safeguards_) return done();
  QPointer<TrayDriveLive> self(this);
  const bool idle = probe.kind == spine::EjectProbe::Kind::none;
  const Action action = idle ? Action::ejectIdleDrive : Action::ejectWithFilesOpen;
  // An ask the door cannot carry is refused inside `ask`, and nothing it carries runs.
  const bool refused = spine::Safeguard::restartsTheAgent(door) || !spine::Safeguard::allows(door, action);
  Safeguards::Question q;
  if (idle) {
    // Here `done` travels with the answer into the eject, so it runs later than on the branch that
    // asks about open files.
    q.go = [self, done](const spine::SafeguardAnswer& answer) {
      if (!self) return done();
      self->guardedEject(Action::ejectIdleDrive, true, answer, done);
    };
    safeguards_->ask(door, action, std::move(q));
    // A refused ask drops `go`, and `done` with it, so it is called here. Calling it without the
    // test would run it twice when the ask goes through.
    if (refused) done();
    return;
  }
  q.title = "Eject " + name + "?";
  q.cost = spine::ejectCostLine(name, probe);
  q.go = [self](const spine::SafeguardAnswer& answer) {
    if (self) self->guardedEject(Action::ejectWithFilesOpen, true, answer);
  };
  safeguards_->ask(door, action, std::move(q));
  done();
}

void TrayDriveLive::guardedEject(Action action, bool idle_check, const spine::SafeguardAnswer& answer,
                                 std::function<void()> done) {
  if (!smb_) {
    if (done) done();
    return;
  }
  smb_->ejectGuarded(action, idle_check, answer.token, answer.subject, std::move(done));
}

void TrayDriveLive::wait(Action action, const spine::SafeguardAnswer& answer) {
  // The token is checked before the mount is marked as working, so an answer that fails leaves the
  // row unchanged.
  if (!spine::checkEjectToken(action, answer.token, answer.subject)) return;
  if (!smb_ || !mount_ || smb_->working()) return;
  const auto socket = services_.socketPath ? services_.socketPath(mount_->id()) : std::nullopt;
  if (!socket || !services_.waitForSave) return;
  // Marks the mount busy for the whole wait, which also makes a second Wait return at the check
  // above.
  smb_->setWorking(true);
  smb_->setStatus("Waiting for the save to finish");
  const auto watch = services_.waitForSave;
  const std::string socket_path = *socket;
  QPointer<TrayDriveLive> self(this);
  mounting::inBackground<mounting::EjectQuiet::Waited>(
      this, [watch, socket_path] { return watch(socket_path); },
      [self, action, answer](mounting::EjectQuiet::Waited waited) {
        if (!self || !self->smb_) return;
        mounting::SmbMount& smb = *self->smb_;
        smb.setWorking(false);
        using K = mounting::EjectQuiet::Waited::Kind;
        // The save has ended, so the eject proceeds on the original answer, this time with the
        // idle check on.
        if (waited.kind == K::done) return self->guardedEject(action, true, answer);
        const std::string share = smb.share();
        std::string sentence;
        if (waited.kind == K::stillSaving) {
          // Whole seconds go to the log and whole minutes to the person: 125.9 becomes 125 s, then
          // 125 / 60 = 2 minutes.
          const long seconds = long(std::floor(waited.seconds));
          self->log_.error("%{public}s: still saving after %ld s of Wait; not ejected", share, seconds);
          sentence = "Still saving after " + std::to_string(seconds / 60) + " minutes, so " + share +
                     " was not ejected. Press Eject again to choose Eject anyway.";
        } else {
          self->log_.error("%{public}s: Wait could not watch the save (%{public}s); not ejected", share, waited.reason);
          sentence = "PELK DRIVE couldn't tell whether the save finished, so " + share +
                     " was not ejected. Press Eject again.";
        }
        // The old failure is cleared first; clearing it last would wipe the new one. The same
        // sentence becomes both status and failure.
        smb.setFailure(smb.failure().cleared());
        smb.setStatus(sentence);
        smb.setFailure({sentence, true, smb.refusedOnSilence()});
      });
}

}  // namespace pelk::app::views
