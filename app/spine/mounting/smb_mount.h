// SmbMount: one drive's mount of its SMB share at "<mount root>/<drive id>" (the person's own folder
// in the session's runtime folder), as the tray and the drive pages see it. `mount` finds the
// share's password and name, makes the mount point, picks the loopback form no other SMB mount
// holds, mounts through the Mounter, waits for the share to be listed, and records what it
// mounted: the soft-mount record, the served name and the sidebar row. `refreshState` re-reads
// whether the share is mounted and brings the status, the failure memo, the liveness and the
// sidebar row into line.
//
// Keeping it mounted (smb_mount_watch.cc): every mount goes through `mountOnce` (one attempt, the
// failure memo kept) or `mountRetrying` (attempts every step until mounted, a final code or the
// deadline; codes 2, 60 and 61 are worth another try). `watch` is a pass every 5 seconds until
// its task is cancelled: when the SMB server stops listening it forces a soft mount off (a mount
// without this application's soft record is left alone with a sentence), it clears a refused
// eject's line once the server answers again, and it mounts the drive again as soon as the server
// listens after it went away. `revalidate` (on wake and network changes) asks the daemon to probe
// its drives again and checks that the mount answers (`checkLiveness`).
//
// Ownership and threads: the drive list's DriveMount owns its SmbMount (its QObject parent) and
// starts its first mount and its watch once (drive_mount.h); the eject and the colour change use
// the same object, on the same thread. Blocking work (the mount point, the mount tool, the
// listing wait, the icon wait, the daemon's labels and requests, the socket probes, the forced
// unmount, the liveness query) runs on the mounting pool (background.h); its results come back to
// the GUI thread, where every property lives, and are dropped when the object has gone. Each pass
// of the watch re-reads the mount before it acts, because a Mount or Eject pressed between its
// steps may have changed it. Everything a mount touches from outside is in MountServices, which
// tests replace; time comes from its MountClock.
//
// Ejecting (smb_mount_eject.cc): `eject` passes its gates in order and stops at the first that
// fails with one sentence for the person, never forcing an unmount: busy, mounted, letting go
// from an earlier unmount, a soft record of this application, the SMB server answering (else its
// agent is restarted for the person's eject, and nothing restarts for a colour change), the write
// probe, an optional quiet moment, then the unmount under a 15 s deadline, approved just before it
// runs. `ejectGuarded` is the tray's and the update swap's entry: it spends the eject token first,
// waits out a pending colour change, ejects and leaves a refusal in `status` and the failure memo.
//
// A colour change (smb_mount_colour.cc) is one task per change, chained so a drive's changes run
// one after the other in the order they were started, counted in `colourPending` from its start to
// its end: it makes the drive's icon in the colour and stores the colour, and a mounted share is
// ejected and mounted again so the file manager shows the new icon; `colourNote` says where it
// stands. The mount entry (`mountThen`) cancels a running change, and mounts the share the change
// had ejected.
//
// Thread-safety: GUI thread only.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/adapter_probe.h"
#include "app/spine/mounting/eject/eject_quiet.h"
#include "app/spine/mounting/eject/open_file_holders.h"
#include "app/spine/mounting/eject/write_probe.h"
#include "app/spine/mounting/mount_clock.h"
#include "app/spine/mounting/mount_liveness.h"
#include "app/spine/mounting/mount_rules.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/bounded.h"
#include "platform/desktop/mount_point.h"
#include "platform/desktop/mounter.h"
#include "platform/paths.h"
#include "app/spine/tokens/action_token.h"

namespace pelk::mounting {

// A restart of the SMB server's agent: the tool's exit status and trimmed error text, and the
// tool's name for the log line of a failed restart.
struct AdapterRestart {
  int32_t status = 0;
  std::string text;
  std::string tool;
};

struct MountServices {
  explicit MountServices(desktop::AppPlaces p) : places(std::move(p)) {}
  desktop::AppPlaces places;
  const desktop::Mounter* mounter = nullptr;
  // Where the drives' mount points are: this process's mount root unless a test points it elsewhere.
  std::string mountRoot = platform::mount_root();
  uid_t uid = 0;
  // The suite's mounted paths (liveSuiteMountPaths) and every mounted SMB share.
  std::function<std::vector<std::string>()> suitePaths;
  // The mount points holding a share of a server that listened on another port than the one it
  // records now (liveSuiteMountsOnOtherPorts); none asked when empty.
  std::function<std::vector<std::string>()> mountsOnOtherPorts;
  std::function<std::vector<desktop::MountedShare>()> shares;
  // The daemon client the sidebar asks for drive labels; may answer null.
  std::function<const app::DaemonRequesting*()> daemon;
  std::function<bool(const std::string& mount_path)> waitForIcon;
  // The wait for a mount that exited 0 to be listed: a look every 20 ms for 2 s.
  std::function<void(int ms)> sleep_ms;
  std::function<int64_t()> now_ms;

  // Keeping the mount: the clock of the watch and the retries, whether the SMB server listens and
  // answers on its port, and the liveness query of a mount path. Each runs off the GUI thread.
  std::shared_ptr<MountClock> clock;
  std::function<Listening()> adapterListening;
  std::function<bool()> adapterAnswers;
  std::function<MountLiveness::Outcome(const std::string& mount_path)> liveness;

  // Ejecting, each off the GUI thread: the write probe of a mount path, its open-file holders
  // (none: unknown), the quiet-moment wait on a drive's socket, the unmount under its deadline
  // (none: past it, or an unmount of the path still running; `late` then gets the outcome; empty:
  // the Mounter's unmountWithin with 15 s), whether
  // an unmount of the path is still running, the SMB server agent's restart for a user id, and the
  // approval every unmount of this application asks just before it runs (EjectDissenter::approve).
  std::function<WriteProbe(const std::string& mount_path)> writeProbe;
  std::function<std::optional<std::vector<OpenFileHolder>>(const std::string& mount_path)> holders;
  std::function<EjectQuiet::Quiet(const std::string& socket_path)> quietMoment;
  std::function<std::optional<desktop::ProcessOutcome>(const std::string& mount_path,
                                                       desktop::Bounded::LateEnding late)>
      unmount;
  std::function<bool(const std::string& mount_path)> lettingGo;
  std::function<AdapterRestart(uid_t uid)> restartAdapter;
  // Why the SMB server is down (serverDownThrough), asked off the GUI thread when a mount finds it
  // serving nothing; empty, a mount says only that it is not ready.
  std::function<std::optional<std::string>()> serverDown;
  std::function<void(const std::string& mount_path)> approveUnmount;
  // The colour change's steps: the drive's icon (none, or why not) and the stored colour.
  std::function<std::optional<std::string>(const std::string& colour, const std::string& drive_id)> makeIcon;
  std::function<void(const std::string& drive_id, const std::string& colour)> storeColour;

  // This machine: its places and mount root, the Mounter of its route, the shared daemon client,
  // the monotonic clock, the server at 127.0.0.1 on its port (smbPort), the stat probe with its
  // 5 s limit, the eject's checks, and the unmount through the Mounter within 15 s. The agent restart and the approval
  // are the application's to set (restartAdapterThrough, EjectDissenter); without them a silent
  // server cannot be restarted and unmounts run unapproved.
  static MountServices live(const desktop::AppPlaces& places);
};

class SmbMount : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a drive's mount is made by the drive list")
  Q_PROPERTY(bool working READ working NOTIFY workingChanged)
  Q_PROPERTY(QString share READ shareText NOTIFY shareChanged)
  Q_PROPERTY(QString driveID READ driveIDText CONSTANT)
  Q_PROPERTY(QString status READ statusValue NOTIFY statusChanged)
  Q_PROPERTY(QString mountPath READ mountPathText NOTIFY mountPathChanged)
  Q_PROPERTY(bool mounted READ mounted NOTIFY mountPathChanged)
  Q_PROPERTY(QString liveness READ liveness NOTIFY livenessChanged)
  Q_PROPERTY(bool notAnswering READ notAnswering NOTIFY livenessChanged)
  Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
  Q_PROPERTY(QString colourNote READ colourNoteText NOTIFY colourNoteChanged)
  Q_PROPERTY(QString statusLine READ statusLineText NOTIFY statusLineChanged)
  Q_PROPERTY(int statusLight READ statusLight NOTIFY statusLineChanged)
  Q_PROPERTY(bool firstMountSettled READ firstMountSettled NOTIFY firstMountSettledChanged)

 public:
  SmbMount(std::string drive_id, std::string label, MountServices services, QObject* parent = nullptr);

  // Mounts the share; `done` gets the result code on the GUI thread (0: mounted, also when it
  // already was; 2 not ready yet or no such share; 5 exited 0 but not listed; 13 no mount point;
  // 16 no free loopback form; 60 hung or timed out; 61 could not connect; -1 no terminal; else the
  // tool's exit status). `retrying` only changes the not-ready sentence ("Connecting…"). Not ready,
  // or refused a connection, while the SMB server is down, the status then says why it is
  // ("Mount failed: the SMB server is not running: " + the server's own words), as soon as the
  // service manager has answered.
  void mount(bool retrying, std::function<void(int32_t)> done);
  // The Mount button: the mount entry (mountThen), so a failure stays said in the failure memo and
  // the status until the next attempt; then mountEnded(code).
  Q_INVOKABLE void mountNow();
  // The state again from the mounts the suite has now (services().suitePaths), or from `suitePaths`
  // read once by a caller refreshing every drive, which need not read the mount table per drive.
  Q_INVOKABLE void refreshState();
  void refreshState(const std::vector<std::string>& suitePaths);
  StatusLine statusText() const { return mounting::statusText(working_, mount_path_.has_value(), status_); }
  // Cancels a running colour change: no task, no note, no note waiting for the next mount.
  void cancelColourChange();

  // The eject. `done` gets none when the share is no longer mounted (or was not), else the
  // sentence saying why it was not ejected.
  void eject(bool restart_when_silent, bool wait_for_quiet, std::function<void(std::optional<std::string>)> done);
  // The guarded entry: the eject token of `action` is checked first (a forged one changes
  // nothing); `done` runs when the outcome is in `status`, `failure` and the mount's state.
  void ejectGuarded(spine::Safeguard::Action action, bool wait_for_quiet, spine::Bits128 token,
                    spine::Bits128 subject, std::function<void()> done = {});
  // Ends a pending colour change before a guarded eject; `done` once it has let go.
  void waitOutColourChange(std::function<void()> done);
  // Starts a colour change after the ones already started: colourPending goes up now and down when
  // it ends, cancelled or not.
  void startColourChange(const std::string& colour);
  // The change's work once the earlier ones ended: the icon, then for a mounted share the eject
  // and the remount, tried every `pause_ms` for up to `budget_ms` while the server is not serving
  // the drive yet; every step sets colourNote. A raised `cancel` stops it at the next step
  // without touching the note. `done` runs at its end, on this thread, unless the mount has gone.
  void remountForColour(const std::string& colour, int64_t budget_ms, int64_t pause_ms, CancelToken cancel,
                        std::function<void()> done);
  // The change's remount budget and the pause between its attempts.
  static constexpr int64_t kColourRemountMs = 20000;
  static constexpr int64_t kColourPauseMs = 500;
  // Makes the drive's icon in the colour and stores the colour when the icon was made; `done`
  // gets none, or why not.
  void applyColour(const std::string& colour, std::function<void(std::optional<std::string>)> done);
  // What an eject would interrupt, from the holders of the mount path (asynchronous).
  void ejectProbe(std::function<void(spine::EjectProbe)> done);

  // The eject's fixed values.
  static constexpr double kUnmountSeconds = 15.0;
  static constexpr int kUnmountRereads = 10;
  static constexpr int64_t kUnmountRereadMs = 100;

  // The codes a mount is tried again for: 2 (no share or password yet), 60 (timed out) and 61
  // (refused): the SMB server is not serving the drive yet.
  static bool retryable(int32_t code) { return code == 2 || code == 60 || code == 61; }
  // The watch's pass interval.
  static constexpr int64_t kWatchPassMs = 5000;

  // One attempt with the failure memo kept: cleared before it, left alone by a retryable failure
  // while retrying, else the status sentence of a final failure.
  void mountOnce(bool retrying, std::function<void(int32_t)> done);
  // Attempts until mounted, a final code, the deadline (looked at only before a sleep) or the
  // cancel; a cancel during a sleep ends it with the last code.
  void mountRetrying(int64_t total_ms, int64_t step_ms, CancelToken cancel, std::function<void(int32_t)> done);
  // The mount entry, for every action that goes on once the share is there (the Mount button, the
  // palette, the main window, the unprompted mount): while a colour change is at its work (pending,
  // its note not merely waiting for the next mount) and has the share ejected, the change is
  // cancelled and the share tried every half second for up to 20 seconds, a server not serving
  // it yet (2, 60, 61) leaving remountWhenAdapterReturns set; otherwise any colour change is
  // cancelled and one attempt made, its failure kept. `done` (may be empty) gets 0 exactly when
  // the share is mounted; nothing runs once the mount has gone.
  void mountThen(std::function<void(int32_t)> done);
  // The first mount of a drive: mountRetrying, then remountWhenAdapterReturns when the server was
  // not serving the drive yet, and firstMountSettled; answers whether the drive still waits.
  void firstMount(int64_t total_ms, int64_t step_ms, CancelToken cancel, std::function<void(bool)> done);
  // One remount step: when the drive waits for the server, is not mounted and the server listens,
  // mountOnce(retrying) and answer true; else false and nothing changes.
  void remountIfAdapterReturned(bool mounted, bool listening, std::function<void(bool)> done);
  // The watch loop: passes every 5 seconds until `cancel` is raised; `ended` runs then.
  void watch(CancelToken cancel, std::function<void()> ended = {});
  // Re-validation after a wake or a network change, at most one at a time and one per 2 seconds.
  void revalidate(const std::string& reason);
  // Asks the daemon to probe every drive's reachability now (op 9 with 0x01, reply ignored),
  // re-reads the mount and checks its liveness; then `revalidating` is cleared.
  void revalidateNow(std::function<void()> done = {});
  // Sets `liveness` (and `notAnswering`) from the liveness query of the mount path.
  Q_INVOKABLE void checkLiveness() { checkLivenessThen({}); }
  void checkLivenessThen(std::function<void()> done);

  // The sidebar row for a mounted path (the drive list calls it for a renamed drive too): asks the
  // daemon's labels off the GUI thread, then rewrites the rows; `done` runs after, on this thread.
  // `suite` is a reading of the suite's mounts the caller just made; without one it is read again.
  static void ensureLocationsRow(QObject* context, const MountServices& services, const std::string& mount_path,
                                 const std::string& name, std::function<void()> done,
                                 std::optional<std::vector<std::string>> suite = std::nullopt);

  bool working() const { return working_; }
  // Busy (mounting, ejecting, or waiting on a save before an eject): no other mount or eject starts.
  void setWorking(bool on);
  const std::string& share() const { return share_; }
  void setShare(std::string label);
  const std::string& driveID() const { return drive_id_; }
  const std::string& status() const { return status_; }
  void setStatus(std::string status);
  const std::optional<std::string>& mountPath() const { return mount_path_; }
  bool mounted() const { return mount_path_.has_value(); }
  QString liveness() const { return QString::fromStdString(liveness_); }
  bool notAnswering() const { return not_answering_; }
  const MountFailureMemo& failure() const { return failure_; }
  void setFailure(MountFailureMemo memo);
  const std::optional<std::string>& softRecordFailure() const { return soft_record_failure_; }
  const std::optional<std::string>& rowEnsured() const { return row_ensured_; }
  const std::string& colourNote() const { return colour_note_; }
  void setColourNote(std::string note);
  bool colourEndsOnMount() const { return colour_ends_on_mount_; }
  void setColourEndsOnMount(bool on) { colour_ends_on_mount_ = on; }
  const MountServices& services() const { return services_; }
  bool remountWhenAdapterReturns() const { return remount_when_adapter_returns_; }
  void setRemountWhenAdapterReturns(bool on) { remount_when_adapter_returns_ = on; }
  bool firstMountSettled() const { return first_mount_settled_; }
  void setFirstMountSettled();
  bool revalidating() const { return revalidating_; }
  bool refusedOnSilence() const { return refused_on_silence_; }
  int colourPending() const { return colour_pending_; }

 signals:
  void workingChanged();
  void shareChanged();
  void statusChanged();
  void mountPathChanged();
  void livenessChanged();
  void failureChanged();
  void colourNoteChanged();
  void statusLineChanged();
  void mountEnded(int code);
  void firstMountSettledChanged();

 private:
  // Asks serverDown off the GUI thread; while the status still reads `said`, says why the server
  // is down in its place.
  void sayWhenServerDown(const std::string& said);
  QString shareText() const { return QString::fromStdString(share_); }
  QString driveIDText() const { return QString::fromStdString(drive_id_); }
  QString statusValue() const { return QString::fromStdString(status_); }
  QString mountPathText() const { return QString::fromStdString(mount_path_.value_or("")); }
  QString failureText() const { return QString::fromStdString(failure_.failure.value_or("")); }
  QString colourNoteText() const { return QString::fromStdString(colour_note_); }
  QString statusLineText() const { return QString::fromStdString(statusText().text); }
  int statusLight() const { return statusText().light; }
  std::string expectedPath() const;
  // Steps after the mount point is ready.
  void mountAt(const desktop::MountPointPlan& plan, std::string password, std::string share_name,
               std::function<void(int32_t)> done);
  void finishMounted(std::function<void(int32_t)> done);
  void setLiveness(std::string line, bool not_answering);
  // The watch's steps of one pass (smb_mount_watch.cc).
  void watchPass(CancelToken cancel, std::function<void()> ended);
  void watchServerGone(CancelToken cancel, std::function<void()> ended);
  void watchLeftOnOtherPort(CancelToken cancel, std::function<void()> ended);
  // Forces a soft mount at `path` off for the server that no longer serves it (a hard one is left,
  // with its sentence), and the drive is mounted again once the server listens.
  void forceOffForServer(const std::string& path, CancelToken cancel, std::function<void()> ended);
  void watchServerBack(CancelToken cancel, std::function<void()> ended);
  void watchNextPass(CancelToken cancel, std::function<void()> ended);
  void mountRetryingUntil(int64_t deadline_nanos, int64_t step_ms, CancelToken cancel,
                          std::function<void(int32_t)> done);
  // The eject's gates from the server's answer on (smb_mount_eject.cc).
  using EjectDone = std::function<void(std::optional<std::string>)>;
  void ejectStarted(bool restart_when_silent, bool wait_for_quiet, EjectDone done);
  void ejectProbed(bool wait_for_quiet, EjectDone done);
  void ejectUnmount(EjectDone done);
  void ejectReread(int reads_left, desktop::ProcessOutcome unmounted, EjectDone done);
  void ejectEnds(std::optional<std::string> sentence, const EjectDone& done);
  void withHolders(const std::string& path, std::function<void(std::optional<std::string>)> then);
  void lateUnmount(const std::string& path, int32_t status, const std::string& text);

  MountServices services_;
  desktop::AppLogger log_;
  bool working_ = false;
  std::string share_;
  std::string drive_id_;
  std::string status_ = "Not mounted";
  std::optional<std::string> mount_path_;
  std::string liveness_ = "Not mounted";
  bool not_answering_ = false;
  std::optional<std::string> row_ensured_;
  MountFailureMemo failure_;
  std::string colour_note_;
  bool colour_ends_on_mount_ = false;
  std::optional<std::string> soft_record_failure_;
  bool remount_when_adapter_returns_ = false;
  // Whether the watch's next pass without a mount looks for one the server left on another port:
  // at the first pass and after the mount went, not at every pass of a drive that is not mounted.
  bool look_for_left_mount_ = true;
  bool first_mount_settled_ = false;
  bool revalidating_ = false;
  std::optional<int64_t> last_revalidate_nanos_;  // none: the distant past
  bool refused_on_silence_ = false;
  // The path an eject past its first gates works on.
  std::string eject_path_;
  // The colour changes: how many are pending, and the latest one (none when none is pending, or it
  // was cancelled). Each holds the one started before it until it starts its own work.
  int colour_pending_ = 0;
  struct ColourTask {
    CancelToken cancel = newCancelToken();
    std::shared_ptr<ColourTask> previous;
    bool finished = false;
    std::vector<std::function<void()>> waiters;
  };
  std::shared_ptr<ColourTask> colour_task_;
  void runColourChange(std::shared_ptr<ColourTask> task, std::string colour);
  void endColourChange(const std::shared_ptr<ColourTask>& task);
  // Cancels the change and every earlier one it still waits for.
  static void cancelChain(const std::shared_ptr<ColourTask>& task);
};

}  // namespace pelk::mounting
