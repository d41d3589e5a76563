/*
 * Mounts one drive's SMB share and keeps the object's state in line with the mounts that exist. An
 * attempt runs from mount through the mount point's preparation to mountAt and finishMounted;
 * blocking steps go to the pool and their results are handled back on the object's thread. The
 * tool's exit status alone does not make a drive mounted: refreshState looks for the path among
 * the suite's mounts, and here it is the one place that assigns mount_path_. The setters return
 * early on an unchanged value, so repeated refreshes emit no needless signals.
 */
#include "app/spine/mounting/smb_mount.h"

#include <unistd.h>

#include <QPointer>
#include <chrono>
#include <memory>
#include <thread>

#include "app/spine/daemon/shared_client.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drive_colours.h"
#include "app/spine/mounting/eject/eject_approval.h"
#include "app/spine/mounting/sidebar_rows.h"
#include "app/spine/mounting/soft_record.h"
#include "app/spine/mounting/volume_icon_wait.h"
#include "platform/clock.h"
#include "platform/desktop/defaults.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::mounting {

namespace {

std::string toolName(const desktop::Mounter& m) {
  return m.route() == desktop::MountRoute::kernel ? "mount.cifs" : "gio mount";
}

}  // namespace

// The callbacks capture places by value because they outlive this call and run on other threads.
// Those that need the port look it up on each call, so a port recorded later is picked up without
// building the services again.
MountServices MountServices::live(const desktop::AppPlaces& places) {
  MountServices s(places);
  s.mounter = &desktop::Mounter::forThisMachine();
  s.uid = ::getuid();
  s.suitePaths = [places] { return liveSuiteMountPaths(smbPort(places)); };
  s.mountsOnOtherPorts = [places] { return liveSuiteMountsOnOtherPorts(smbPort(places)); };
  s.shares = desktop::mountedShares;
  const platform::Places shared = places.shared();
  s.daemon = [shared]() -> const app::DaemonRequesting* { return app::sharedDaemonClient(shared); };
  s.waitForIcon = [](const std::string& path) { return waitForVolumeIcon(path); };
  s.sleep_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  // Nanoseconds to whole milliseconds: 2500000000 becomes 2500. The clock is monotonic, so setting
  // the system time cannot stretch or cut short a wait.
  s.now_ms = [] { return platform::monotonic_nanos() / 1000000; };
  s.clock = MountClock::live();
  s.adapterListening = [places] { return mounting::adapterListening("127.0.0.1", smbPort(places)); };
  s.adapterAnswers = [places] { return adapterAnswersSmb("127.0.0.1", smbPort(places)); };
  s.liveness = [](const std::string& path) { return MountLiveness::probe(path, MountLiveness::kProbeSeconds); };
  s.writeProbe = [](const std::string& path) { return ejectWriteProbe(path); };
  s.holders = [](const std::string& path) { return openFileHolders(path); };
  s.quietMoment = [](const std::string& socket) { return waitForQuietMoment(ActivityPolling::live(socket)); };
  s.lettingGo = [](const std::string& path) { return desktop::Bounded::isRunning(path); };
  s.makeIcon = [places](const std::string& colour, const std::string& id) { return makeDriveIcon(places, colour, id); };
  // A failure to store the colour is only logged; the callback returns nothing, so the caller
  // carries on either way.
  s.storeColour = [defaults = places.defaultsFile()](const std::string& id, const std::string& colour) {
    auto stored = desktop::Defaults(defaults).set("driveColour." + id, colour);
    if (!stored) desktop::appLogger("host").error("could not store the colour of %{public}s: %{public}s", id,
                                                  stored.error().text);
  };
  return s;
}

SmbMount::SmbMount(std::string drive_id, std::string label, MountServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      log_(desktop::appLogger("host")),
      share_(std::move(label)),
      drive_id_(std::move(drive_id)) {}

// Changes the name and tells its listeners, nothing more. The sidebar row keeps the old label
// until ensureLocationsRow is called.
void SmbMount::setShare(std::string label) {
  if (label == share_) return;
  share_ = std::move(label);
  emit shareChanged();
}

// Logged as it changes: the beat refreshes every mount's state every few seconds, and a line for
// each refresh buried the changes in "Work: Not mounted" repeated.
void SmbMount::setStatus(std::string status) {
  if (status == status_) return;
  status_ = std::move(status);
  log_.log("%{public}s: %{public}s", share_, status_);
  emit statusChanged();
  emit statusLineChanged();
}

void SmbMount::setWorking(bool on) {
  if (on == working_) return;
  working_ = on;
  emit workingChanged();
  // The status line is computed from working_, mount_path_ and status_, so wherever one of them
  // changes this signal must follow, or bound views keep showing the old line.
  emit statusLineChanged();
}

void SmbMount::setFailure(MountFailureMemo memo) {
  if (memo == failure_) return;
  failure_ = std::move(memo);
  emit failureChanged();
}

// The sentence and the flag share one signal, so both are stored before it is emitted and a
// listener never sees a new sentence with an old flag.
void SmbMount::setLiveness(std::string line, bool not_answering) {
  if (line == liveness_ && not_answering == not_answering_) return;
  liveness_ = std::move(line);
  not_answering_ = not_answering;
  emit livenessChanged();
}

void SmbMount::setFirstMountSettled() {
  if (first_mount_settled_) return;
  first_mount_settled_ = true;
  emit firstMountSettledChanged();
}

void SmbMount::setColourNote(std::string note) {
  if (note == colour_note_) return;
  colour_note_ = std::move(note);
  emit colourNoteChanged();
}

void SmbMount::cancelColourChange() {
  // The running change stops at its next step and still counts itself down, but no longer owns
  // the drive's note.
  cancelChain(colour_task_);
  colour_task_.reset();
  setColourNote("");
  // Cleared together with the note it belongs to; left set, it would be passed to refreshRules at
  // the next refresh and could end a note set later.
  colour_ends_on_mount_ = false;
}

std::string SmbMount::expectedPath() const { return platform::join(services_.mountRoot, drive_id_); }

void SmbMount::refreshState() { refreshState(services_.suitePaths()); }

void SmbMount::refreshState(const std::vector<std::string>& suitePaths) {
  RefreshInput in;
  in.mount_path = mountedVolumePath(expectedPath(), suitePaths);
  in.memo = failure_;
  in.working = working_;
  in.colour_ends_on_mount = colour_ends_on_mount_;
  in.row_ensured = row_ensured_;
  // The rules work on a copy of the state taken above, so a listener reacting to the signals below
  // cannot alter a decision already made.
  const RefreshResult out = refreshRules(in);

  if (in.mount_path != mount_path_) {
    // Set only when a known path disappears, not when one path replaces another or a drive simply
    // stays unmounted.
    if (mount_path_ && !in.mount_path) look_for_left_mount_ = true;
    // Stored before the failure and status are set, so listeners to those signals already read the
    // new path.
    mount_path_ = in.mount_path;
    emit mountPathChanged();
    emit statusLineChanged();
  }
  setFailure(out.memo);
  setStatus(out.status);
  if (out.end_colour_change) {
    setColourNote("");
    colour_ends_on_mount_ = false;
  }
  if (out.clear_liveness) setLiveness("Not mounted", false);
  if (out.ensure_row) {
    log_.log("%{public}s: mounted at %{public}s without this process mounting it; ensuring its Locations row", share_,
             *mount_path_);
    // Dereferences mount_path_, so refreshRules may ask for a row only when the share is mounted.
    ensureLocationsRow(this, services_, *mount_path_, share_, [] {}, suitePaths);
  }
  // Stored without waiting for the background rewrite, so the next refresh already compares
  // against it.
  row_ensured_ = out.row_ensured;
}

void SmbMount::mountNow() {
  QPointer<SmbMount> self(this);
  mountThen([self](int32_t code) {
    if (self) emit self->mountEnded(code);
  });
}

// When the share is already mounted, the password or share name is missing, or the id is refused,
// `done` runs before this returns; otherwise it runs later. It must not be empty, since it is
// called without a check.
void SmbMount::mount(bool retrying, std::function<void(int32_t)> done) {
  refreshState();
  if (mount_path_) return done(0);

  // Kept in a variable because sayWhenServerDown later compares the status with exactly this text.
  const std::string not_ready = retrying ? "Connecting\u2026" : "Not ready to mount yet. Try Mount again in a moment.";
  auto password = readSharePassword(services_.places);
  if (!password) {
    setStatus(not_ready);
    log_.log("%{public}s: no share password yet; the adapter has not started", share_);
    sayWhenServerDown(not_ready);
    return done(2);
  }
  // An unreadable list is treated as an empty one, so it takes the same path as a drive not listed
  // yet: code 2, which is worth retrying.
  auto list = platform::read_file(services_.places.smbShares());
  auto share_name = shareNameForDrive(drive_id_, list.ok() ? std::string_view(*list) : std::string_view());
  if (!share_name) {
    setStatus(not_ready);
    log_.log("%{public}s: the adapter lists no share for drive %{public}s yet", share_, drive_id_);
    sayWhenServerDown(not_ready);
    return done(2);
  }
  // Recorded before the mount is attempted, so the name stays on the list even if a later step
  // fails.
  recordServedNames(services_.places, {share_});

  // The id names a folder in the mount root: nothing else may.
  auto plan = services_.mounter->plan(drive_id_, services_.mountRoot);
  if (!plan) {
    setStatus("Mount failed: " + drive_id_ + " is not a drive id");
    return done(13);
  }
  const desktop::MountPointPlan ready = *plan;
  inBackground<std::optional<std::string>>(
      this, [ready] { return desktop::prepareMountPoint(ready); },
      [this, ready, password = *password, share = *share_name, done = std::move(done)](std::optional<std::string> failed) mutable {
        if (failed) {
          setStatus("Mount failed: " + *failed);
          return done(13);
        }
        mountAt(ready, std::move(password), std::move(share), std::move(done));
      });
}

void SmbMount::mountAt(const desktop::MountPointPlan& plan, std::string password, std::string share_name,
                       std::function<void(int32_t)> done) {
  setStatus("Mounting");
  // Stays on until one of three exits clears it: no free host, a failed mount, or the row callback
  // in finishMounted. A new early return must clear it too, or the drive stays busy.
  setWorking(true);
  const int port = smbPort(services_.places);
  auto host = chooseHost(foreignSmbHosts(services_.shares(), port));
  if (!host) {
    setStatus("Mount failed: every loopback name already has an SMB session");
    setWorking(false);
    return done(16);
  }
  const desktop::MountRequest request{*host, port, std::string(kSmbUser), share_name, plan.mount_point, password};
  struct Ran {
    desktop::MountAnswer answer;
    bool waited = false;
    bool listed = false;
    int64_t waited_ms = 0;
  };
  // The pool task gets its own copy of the services, so it never touches this object, which
  // belongs to the GUI thread and may be gone before the tool ends.
  const MountServices services = services_;
  inBackground<Ran>(
      this,
      [services, request] {
        Ran ran;
        ran.answer = services.mounter->mount(request);
        if (ran.answer.code != 0 || mountedVolumePath(request.mount_point, services.suitePaths())) return ran;
        // Exited 0 before the share was listed: look again every 20 ms for 2 s.
        ran.waited = true;
        const int64_t start = services.now_ms();
        // The limit is checked before each sleep, so the wait can overrun slightly: at 1990 ms it
        // still sleeps 20 ms and looks once more, ending a little past 2010 ms.
        while (!ran.listed && services.now_ms() - start < 2000) {
          services.sleep_ms(20);
          ran.listed = mountedVolumePath(request.mount_point, services.suitePaths()).has_value();
        }
        ran.waited_ms = services.now_ms() - start;
        return ran;
      },
      [this, done = std::move(done)](Ran ran) mutable {
        if (ran.waited) {
          log_.log("%{public}s: %{public}s exited 0 before the volume was listed; %{public}s after %{public}s", share_,
                   toolName(*services_.mounter), ran.listed ? "listed" : "still unlisted",
                   std::to_string(ran.waited_ms) + " ms");
        }
        // Reads the mounts afresh instead of relying on `listed`, so a share that appeared after
        // the last look still counts. An exit status of 0 with no mount falls through to the
        // failure below.
        refreshState();
        if (mount_path_) return finishMounted(std::move(done));
        const std::string reason = mountFailureReason(services_.mounter->route(), ran.answer.code, ran.answer.text);
        setStatus("Mount failed: " + reason);
        // Cleared before `done`, so a caller that starts another attempt from there finds the
        // drive idle.
        setWorking(false);
        const int32_t code = mountFailureCode(ran.answer.code, ran.answer.text);
        if (code == 61) sayWhenServerDown("Mount failed: " + reason);
        done(code);
      });
}

void SmbMount::sayWhenServerDown(const std::string& said) {
  if (!services_.serverDown) return;
  inBackground<std::optional<std::string>>(this, services_.serverDown, [this, said](std::optional<std::string> why) {
    // The answer can arrive after a newer attempt has begun. If "Connecting…" was said and the
    // status is now "Mounting", the texts differ and the answer is dropped.
    if (!why || status_ != said) return;
    log_.error("%{public}s: the SMB server is not running: %{public}s", share_, *why);
    setStatus("Mount failed: the SMB server is not running: " + *why);
  });
}

// Needs mount_path_ to be set. The path is copied at once because a refresh may change or clear
// the member before the background work ends.
void SmbMount::finishMounted(std::function<void(int32_t)> done) {
  const std::string path = *mount_path_;
  // An eject's mark outlives its eject by up to 10 s when the share was not back at the mark's
  // 3 s look. The share mounted again ends that eject; a mark left would have the SMB server hold
  // this mount's saves, and refuse the write probe of an eject soon after (a second colour change).
  if (::unlink(ejectMarkPath(services_.places.stage(), path).c_str()) == 0)
    log_.log("%{public}s: mounted again, so the last eject's mark is taken away", share_);
  // A failed record does not fail the mount. The member is assigned on each mount, so a later
  // success clears the earlier error.
  soft_record_failure_ = recordSoftMount(services_.places, drive_id_, path);
  if (soft_record_failure_) {
    log_.error("mounted %{public}s soft but could not record it: %{public}s; Eject will refuse this mount until a "
               "later mount records it",
               path, *soft_record_failure_);
  }
  // The icon wait is not awaited: a mount is done without it.
  const auto wait = services_.waitForIcon;
  const desktop::AppLogger log = log_;
  // Captures copies and not `this`, so the wait may outlive the object. An empty waitForIcon skips
  // it without logging.
  backgroundPool().start([wait, path, log] {
    if (wait && !wait(path)) {
      log.error("%{public}s is not serving %{public}s after %fs; the sidebar row will show the generic volume glyph "
                "until this drive is mounted again",
                path, ".VolumeIcon.icns", 3.0);
    }
  });
  QPointer<SmbMount> self(this);
  ensureLocationsRow(this, services_, path, share_, [self, path, done = std::move(done)] {
    if (!self) return;
    // Set only once the row's rewrite has run. The busy flag goes next and `done` last, so
    // whatever follows a mount sees both settled.
    self->row_ensured_ = path;
    self->setWorking(false);
    done(0);
  });
}

// Works in two steps: the names and the other mounts are gathered on the pool, then the bookmarks
// are rewritten on the context's thread, so rewrites for several drives follow one another. If the
// context goes in between, neither the rewrite nor `done` runs.
void SmbMount::ensureLocationsRow(QObject* context, const MountServices& services, const std::string& mount_path,
                                  const std::string& name, std::function<void()> done,
                                  std::optional<std::vector<std::string>> suite) {
  struct Found {
    std::set<std::string> known;
    std::set<std::string> other;
  };
  inBackground<Found>(
      context,
      [services, mount_path, suite = std::move(suite)] {
        Found f;
        f.known = knownShareNames(services.places, services.daemon ? services.daemon() : nullptr, mount_path);
        // A given reading is used even when it is empty; only a missing one causes a new read.
        for (const auto& p : suite ? *suite : services.suitePaths()) {
          // The drive's own path is left out, so its earlier row is not protected as another
          // drive's. With A and B mounted and A being handled, `other` holds only B.
          if (p != mount_path) f.other.insert(p);
        }
        return f;
      },
      [places = services.places, mount_path, name, done = std::move(done)](Found f) {
        // The namespace is spelled out because the bare name would find the static member of this
        // class instead of the free function that edits the bookmarks.
        mounting::ensureLocationsRow(places, mount_path, name, f.known, f.other, desktop::appLogger("host"));
        done();
      });
}

}  // namespace pelk::mounting
