/*
 * Keeps the state of one drive for the GUI and brings its mount up. Each setter compares before it
 * stores and signals, so a poll that repeats the same values emits nothing. startIfNeeded decides
 * once whether to mount and queues start, which leads to the SmbMount's watch with or without a
 * first mount before it. refreshNamesToFix asks the drive's socket in the background and stores
 * the reply in the object. The first mount and the watch share one cancel token, which the
 * destructor cancels.
 */
#include "app/spine/mounting/drive_mount.h"

#include <QMetaObject>
#include <QPointer>

#include "app/spine/mounting/background.h"
#include "app/spine/mounting/mount_on_demand.h"
#include "platform/paths.h"

namespace pelk::mounting {

ClientOn daemonClients() {
  return [](const std::string& socket) -> std::shared_ptr<const app::DaemonRequesting> {
    return std::make_shared<app::DaemonClient>(socket, 30);
  };
}

// The boot check captures a pointer to defaults, so defaults must outlive these services and each
// copy of them.
DriveServices DriveServices::live(const desktop::AppPlaces& places, desktop::Defaults& defaults) {
  DriveServices s(MountServices::live(places));
  s.defaults = &defaults;
  desktop::Defaults* d = &defaults;
  s.firstLaunchSinceBoot = [d] { return mounting::firstLaunchSinceBoot(*d); };
  s.clientOn = daemonClients();
  return s;
}

DriveMount::DriveMount(const app::DriveInfo& info, DriveServices services, QObject* parent)
    : QObject(parent),
      id_(info.id),
      name_(info.name),
      rebuilt_(info.rebuilt),
      disk_(info.disk),
      services_(std::move(services)),
      smb_(new SmbMount(info.id, info.name, services_.mount, this)),
      socket_name_(platform::drive_socket_name(info.id)),
      log_(desktop::appLogger("host")) {}

// smb_ is a child, deleted by the QObject destructor after this body, so the token is cancelled
// while the mount still exists.
DriveMount::~DriveMount() { watch_->cancel(); }

void DriveMount::setName(std::string name) {
  if (name == name_) return;
  name_ = std::move(name);
  emit nameChanged();
}

void DriveMount::setReach(std::optional<app::Reach> reach) {
  if (reach == reach_) return;
  reach_ = std::move(reach);
  emit reachChanged();
}

void DriveMount::setRebuilt(std::string rebuilt) {
  if (rebuilt == rebuilt_) return;
  rebuilt_ = std::move(rebuilt);
  emit rebuiltChanged();
}

void DriveMount::setRefusalNote(std::optional<std::string> note) {
  if (note == refusal_note_) return;
  refusal_note_ = std::move(note);
  emit refusalNoteChanged();
}

void DriveMount::setDisk(std::optional<app::DriveInfo::Disk> disk) {
  if (disk == disk_) return;
  disk_ = std::move(disk);
  emit diskChanged();
}

void DriveMount::setRenameNote(std::optional<std::string> note) {
  if (note == rename_note_) return;
  rename_note_ = std::move(note);
  emit renameNoteChanged();
}

void DriveMount::startIfNeeded() {
  if (started_) return;
  started_ = true;
  bool mount_now = false;
  bool first_since_boot = false;
  // takeMountNow takes a one-shot key, so it is called once and its result feeds mountsAtStart.
  // Without defaults nothing is mounted at start and the drive is only watched.
  if (services_.defaults) {
    MountOnDemand on_demand(*services_.defaults);
    mount_now = on_demand.takeMountNow(id_);
    first_since_boot = services_.firstLaunchSinceBoot && services_.firstLaunchSinceBoot();
    mount_now = on_demand.mountsAtStart(id_, first_since_boot, mount_now);
  }
  // Drives::merge calls this in the middle of its loop over the list; queueing keeps the mount
  // work out of that loop.
  QPointer<DriveMount> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, mount_now] {
        if (self) self->start(mount_now);
      },
      Qt::QueuedConnection);
}

void DriveMount::start(bool mount_now) {
  // No first mount runs on this path, so it is marked settled before the watch begins.
  if (!mount_now) {
    smb_->setFirstMountSettled();
    smb_->watch(watch_);
    return;
  }
  QPointer<DriveMount> self(this);
  smb_->firstMount(kFirstMountMs, kFirstMountStepMs, watch_, [self](bool waiting) {
    if (!self) return;
    if (waiting) {
      self->log_.log("%{public}s: not mounted after 20 s; will mount once the adapter serves it", self->smb_->share());
    }
    self->smb_->watch(self->watch_);
  });
}

void DriveMount::refreshNamesToFix(const std::string& socket_path, std::function<void()> done) {
  const auto clientOn = services_.clientOn;
  // The work captures copies and not this, so it does not touch the drive's members from the pool
  // thread.
  inBackground<std::optional<app::Bytes>>(
      this,
      [clientOn, socket_path]() -> std::optional<app::Bytes> {
        auto client = clientOn ? clientOn(socket_path) : nullptr;
        if (!client || !client->supports(app::CAP_NAMES_TO_FIX)) return std::nullopt;
        auto reply = client->request(app::DaemonOp::namesToFix, {});
        if (!reply.ok()) return std::nullopt;
        return std::move(reply).value();
      },
      [this, done = std::move(done)](std::optional<app::Bytes> body) {
        // A failed request or decode replaces an earlier answer with none but leaves renameNote,
        // which is cleared here only by a decoded total of 0. done runs in either case.
        std::optional<app::NamesToFix> names = body ? app::NamesToFix::decode(*body) : std::nullopt;
        if (names != names_to_fix_) {
          names_to_fix_ = names;
          emit namesToFixChanged();
        }
        if (names && names->total == 0) setRenameNote(std::nullopt);
        if (done) done();
      });
}

}  // namespace pelk::mounting
