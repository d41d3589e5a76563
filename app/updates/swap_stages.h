// The seven stages of a swap of builds, each an operation that ends in one StageOutcome with one
// detail sentence and never throws. Four prepare the swap (nothing saving, every drive ejected,
// both agents stopped, and confirmed gone: neither active in the service manager and nothing on
// the SMB server's port); three finish it or put it back (the waiting staged build removed, both
// agents loaded again, the ejected drives mounted again). The runners time them and decide what
// runs next; the stages only act.
//
// The stages reach the world through narrow seams so the controller runs them over the program's
// state and tests script them: the daemon's saving holds (a DaemonRequesting), the drive list and
// each drive's SmbMount, the eject's token, the agents (SwapAgents), the port probe, the staged
// build's folder and a MountClock for the waits (10 s checking every 0.5 s; 60 s a drive, a try
// every 0.5 s). Blocking work (the daemon's request, the service manager's tools, the probe, the
// removal of a staged build) runs on the global thread pool; answers come back on the GUI thread
// and are dropped once the SwapStages has gone.
//
// Thread-safety: a SwapStages lives on the GUI thread and is used there only. SwapAgents' blocking
// calls are made from pool threads, one stage at a time; its eject-hold calls from the GUI thread.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/mount_clock.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/tokens/action_token.h"
#include "app/updates/swap_records.h"
#include "platform/desktop/process_run.h"

namespace pelk::app::updates {

using StageDone = std::function<void(StageOutcome)>;
using StageRun = std::function<void(StageDone)>;

// The SMB server's agent, then the daemon's: always handled in this order.
inline constexpr const char* kSwapAgentLabels[] = {"com.omberlux.pelkos.smb", "com.omberlux.pelkos.daemon"};
inline constexpr int kSmbServerPort = 14459;
inline constexpr int64_t kAgentWaitMs = 10'000;
inline constexpr int64_t kAgentCheckMs = 500;
inline constexpr int64_t kRemountBudgetMs = 60'000;
inline constexpr int64_t kRemountStepMs = 500;

// The two agents as the swap reaches them.
class SwapAgents {
 public:
  virtual ~SwapAgents() = default;
  // Blocking. Stops the agent and takes it out of the session; "no such job" (the manager has no
  // such unit) answers status 3, which is as good as stopped.
  virtual desktop::ProcessOutcome bootOut(const std::string& label) = 0;
  // Blocking. Whether the manager still has the agent running (or starting, or stopping); a
  // manager that cannot be asked counts as still having it.
  virtual bool stillRunning(const std::string& label) = 0;
  // Blocking. Whether the agent is running again; false when the manager cannot be asked.
  virtual bool running(const std::string& label) = 0;
  // Blocking. Registers an agent that is not registered (one that is, is left as it is).
  virtual void load(const std::string& label) = 0;
  // GUI thread. The eject approval, dropped while the agents are gone and taken again after.
  virtual void dropEjectHold() = 0;
  virtual void takeEjectHold() = 0;
};

// Whether anything accepts a connection on 127.0.0.1 at `port` (1 s send limit); true too when no
// socket can be made, since then nothing can be said to be gone. Blocking.
bool smbPortAnswers(int port);

struct SwapStageWorld {
  // The daemon's fleet socket; null when there is none to ask.
  std::function<const DaemonRequesting*()> daemon;
  // The drives in list order.
  std::function<std::vector<mounting::SmbMount*>()> drives;
  // The unprompted answer of the eject safeguard for an update's eject of one share; none when
  // refused.
  std::function<std::optional<spine::SafeguardAnswer>(const std::string& share)> ejectAnswer;
  // The agents as they are when a stage starts (asked on the GUI thread).
  std::function<std::shared_ptr<SwapAgents>()> agents;
  // Blocking; smbPortAnswers(port) unless a test answers.
  std::function<bool()> portAnswers;
  int port = kSmbServerPort;
  // The installed copy, beside which a staged build waits, and this account.
  std::string copy;
  uid_t uid = 0;
  std::shared_ptr<mounting::MountClock> clock;
  // A stage line for the person (the controller's stageLines) and the log.
  std::function<void(const std::string&)> addLine;
};

class SwapStages {
 public:
  explicit SwapStages(SwapStageWorld world);
  ~SwapStages();
  SwapStages(const SwapStages&) = delete;
  SwapStages& operator=(const SwapStages&) = delete;

  void quiesceDaemon(StageDone done);
  // Ejects every mounted drive one after the other, each after a quiet moment on its socket; the
  // ones really unmounted are added to ejected().
  void ejectMountedDrives(StageDone done);
  void bootOutAgents(StageDone done);
  void confirmAgentsStopped(StageDone done);
  void cancelWaitingInstaller(StageDone done);
  void reloadAgents(StageDone done);
  // Mounts each drive again, one after the other, within `budgetMs` each; a drive whose server
  // does not answer yet is left to its automatic remount.
  void remountEjected(std::vector<QPointer<mounting::SmbMount>> drives, int64_t budgetMs, StageDone done);

  // quiesce, eject, stopAgents, confirmStopped. A step run after this SwapStages has gone answers
  // `undetermined` with "the update controller is gone".
  std::vector<std::pair<SwapStage, StageRun>> preparationStages();
  // The put-back's step for a finishing stage (kept steps as above); remount takes ejected() as
  // it is now. A preparation stage gives a step that fails as not a restore step.
  StageRun restoreStage(SwapStage stage);

  const std::vector<QPointer<mounting::SmbMount>>& ejected() const { return ejected_; }
  void forgetEjected() { ejected_.clear(); }

 private:
  struct Poll;
  StageRun guarded(std::function<void(SwapStages&, StageDone)> step);
  void ejectNext(std::vector<QPointer<mounting::SmbMount>> left, std::vector<std::string> shares,
                 std::vector<spine::SafeguardAnswer> answers, StageDone done);
  void remountNext(std::vector<QPointer<mounting::SmbMount>> left, std::vector<QPointer<mounting::SmbMount>> all,
                   std::vector<std::string> problems, int64_t budgetMs, StageDone done);
  void poll(std::shared_ptr<Poll> p);

  SwapStageWorld world_;
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
  std::vector<QPointer<mounting::SmbMount>> ejected_;
};

}  // namespace pelk::app::updates
