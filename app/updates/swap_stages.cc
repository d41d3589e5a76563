/*
 * Carries out the steps that take the drives and agents down before a swap of builds and bring
 * them back afterwards. Each step starts on the GUI thread, sends blocking work to a pool thread
 * through offThread, and reports one StageOutcome through its callback. Ejecting and remounting
 * handle one drive at a time by calling themselves again from each drive's callback, while
 * stopping and restarting the agents share one polling loop. Drives that were really unmounted are
 * collected in ejected_, which the remount step later copies, so ejecting has to come before that
 * step is built. Callbacks are tied to context_, whose lifetime is that of the SwapStages.
 */
#include "app/updates/swap_stages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <cctype>

#include "app/updates/installer_jobs.h"
#include "app/updates/off_thread.h"

namespace pelk::app::updates {
namespace {

std::string joined(const std::vector<std::string>& parts, const char* by) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? by : "") + parts[i];
  return out;
}

// The casts matter: isspace is undefined for negative values, which a plain char can hold for
// non-ASCII bytes in a tool's output.
std::string trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t at = 0;
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  return s.substr(at);
}

// Built once on first use, which the language makes thread-safe, and then only read, so pool
// threads and the GUI thread can share it. It keeps the order of kSwapAgentLabels.
const std::vector<std::string>& labels() {
  static const std::vector<std::string> all(std::begin(kSwapAgentLabels), std::end(kSwapAgentLabels));
  return all;
}

}  // namespace

bool smbPortAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  // On Linux the send timeout also bounds a blocking connect, so a silent port holds the pool
  // thread for about a second at most. A timeout makes connect fail and counts as not answering.
  timeval limit{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  ::close(fd);
  return answered;
}

// One wait on the service manager: a check every 0.5 s until `judge` answers or the deadline,
// then one last check. `judge` answers none to go on.
struct SwapStages::Poll {
  // In the time of world_.clock, not wall time, so a scripted clock controls the wait.
  int64_t deadlineNanos = 0;
  bool withPort = false;
  // Has to answer whenever `last` is true, because poll goes on for as long as it gets none.
  // `there` holds the labels picked by askStillRunning, and `port` stays false unless withPort is
  // set.
  std::function<std::optional<StageOutcome>(bool last, const std::vector<std::string>& there, bool port)> judge;
  // Which labels to report: still running (stop) or not running (restart).
  bool askStillRunning = true;
  StageDone done;
};

SwapStages::SwapStages(SwapStageWorld world) : world_(std::move(world)) {}
SwapStages::~SwapStages() = default;

void SwapStages::quiesceDaemon(StageDone done) {
  // Fetched on the GUI thread but used on a pool thread, so the object behind the pointer has to
  // outlive the request.
  const DaemonRequesting* daemon = world_.daemon ? world_.daemon() : nullptr;
  if (!daemon) {
    done(StageOutcome::undetermined("no app group container, so the daemon could not be asked"));
    return;
  }
  using R = Result<Bytes, DaemonError>;
  offThread<std::shared_ptr<R>>(
      context_.get(), [daemon] { return std::make_shared<R>(daemon->request(DaemonOp::saving, {})); },
      [this, done = std::move(done)](std::shared_ptr<R> reply) {
        if (auto line = quiesceLogDetail(*reply); line && world_.addLine) world_.addLine(*line);
        done(quiesceOutcome(*reply));
      });
}

void SwapStages::ejectMountedDrives(StageDone done) {
  // Guarded: the drive list may drop a drive while another one ejects.
  std::vector<QPointer<mounting::SmbMount>> mounted;
  // The drive list can hold drives that are not mounted. They are left out here, so the remount
  // does not later mount something the person had unmounted.
  for (auto* m : world_.drives()) {
    if (m->mountPath()) mounted.emplace_back(m);
  }
  if (mounted.empty()) {
    done(StageOutcome::ok("no drive was mounted"));
    return;
  }
  // Every answer is asked before any drive is touched: a refusal leaves all of them mounted.
  std::vector<spine::SafeguardAnswer> answers;
  std::vector<std::string> shares;
  for (const auto& m : mounted) {
    // A world without an ejectAnswer counts as a refusal, so no drive is ejected without an
    // answer.
    auto answer = world_.ejectAnswer ? world_.ejectAnswer(m->share()) : std::nullopt;
    if (!answer) {
      done(StageOutcome::failed("the eject could not be authorised; nothing was ejected"));
      return;
    }
    answers.push_back(*answer);
    shares.push_back(m->share());
  }
  ejectNext(std::move(mounted), std::move(shares), std::move(answers), std::move(done));
}

// Ejects the first drive of `left` and calls itself with the rest. `left` and `answers` shrink
// together, one answer a drive, while `shares` stays whole for the closing sentence.
void SwapStages::ejectNext(std::vector<QPointer<mounting::SmbMount>> left, std::vector<std::string> shares,
                           std::vector<spine::SafeguardAnswer> answers, StageDone done) {
  if (left.empty()) {
    std::vector<std::string> still;
    // Success is judged from the drive list as it is now, not from the single ejects, whose
    // callback reports no result. An eject that failed shows up here, and so does a drive that was
    // mounted in the meantime.
    for (auto* m : world_.drives()) {
      if (m->mountPath()) still.push_back(m->share() + " is still mounted: " + m->status());
    }
    if (!still.empty()) {
      done(StageOutcome::failed(joined(still, "; ")));
      return;
    }
    done(StageOutcome::ok("ejected " + joined(shares, ", ")));
    return;
  }
  QPointer<mounting::SmbMount> mount = left.front();
  left.erase(left.begin());
  // The answer is taken off before the check for a vanished drive, so the lists stay paired: if
  // the first of two drives has gone, its answer goes with it and the second drive still gets its
  // own.
  const auto answer = answers.front();
  answers.erase(answers.begin());
  if (!mount) {
    ejectNext(std::move(left), std::move(shares), std::move(answers), std::move(done));
    return;
  }
  QPointer<QObject> back(context_.get());
  mount->ejectGuarded(spine::Safeguard::Action::installUpdate, true, answer.token, answer.subject,
                      [this, back, mount, left, shares, answers, done = std::move(done)]() mutable {
                        // The mount may call back after this SwapStages has gone. `back` is tested
                        // before any use of `this`, and in that case `done` is not called.
                        if (!back) return;
                        // A drive that is still mounted after its eject stays out of ejected_, so
                        // the restore does not try to mount it again.
                        if (mount && !mount->mountPath()) ejected_.push_back(mount);
                        ejectNext(std::move(left), std::move(shares), std::move(answers), std::move(done));
                      });
}

void SwapStages::bootOutAgents(StageDone done) {
  auto agents = world_.agents();
  // Done here and not in the pool job, because the hold's calls belong to the GUI thread.
  agents->dropEjectHold();
  using R = std::vector<std::string>;
  offThread<R>(
      context_.get(),
      [agents] {
        R problems;
        for (const auto& label : labels()) {
          const auto out = agents->bootOut(label);
          // A failure does not end the loop: the other agent is still stopped, and the problems
          // are reported together, joined by "; ".
          if (out.status == 0 || out.status == 3) continue;
          std::string line = label + ": systemctl disable exited " + std::to_string(out.status);
          if (!trimmed(out.text).empty()) line += " (" + trimmed(out.text) + ")";
          problems.push_back(line);
        }
        return problems;
      },
      [done = std::move(done)](R problems) {
        if (!problems.empty()) {
          done(StageOutcome::failed(joined(problems, "; ")));
          return;
        }
        done(StageOutcome::ok("booted out " + joined(labels(), ", ") + " and dropped the eject hold"));
      });
}

// One round of checks: look on a pool thread, judge on the GUI thread, then either finish or sleep
// and start again. The shared pointer keeps the Poll alive across the rounds.
void SwapStages::poll(std::shared_ptr<Poll> p) {
  struct Seen {
    std::vector<std::string> there;
    bool port = false;
  };
  const bool withPort = p->withPort;
  const bool still = p->askStillRunning;
  offThread<Seen>(
      context_.get(),
      [agents = world_.agents(), withPort, still, probe = world_.portAnswers, port = world_.port] {
        Seen seen;
        for (const auto& label : labels()) {
          // The two questions are not opposites. A manager that cannot be asked counts as still
          // running in one and as not running in the other, so in both directions the label is
          // reported and the wait goes on.
          if (still ? agents->stillRunning(label) : !agents->running(label)) seen.there.push_back(label);
        }
        if (withPort) seen.port = probe ? probe() : smbPortAnswers(port);
        return seen;
      },
      [this, p](Seen seen) {
        // Read after the checks, so a round that begins before the deadline and ends past it is
        // the last one. Slow checks therefore mean fewer rounds than the 20 or so that 10 s at 0.5
        // s would allow.
        const bool last = world_.clock->nowNanos() >= p->deadlineNanos;
        if (auto outcome = p->judge(last, seen.there, seen.port)) {
          p->done(*outcome);
          return;
        }
        world_.clock->sleep(context_.get(), kAgentCheckMs, nullptr, [this, p] { poll(p); });
      });
}

void SwapStages::confirmAgentsStopped(StageDone done) {
  auto p = std::make_shared<Poll>();
  // Milliseconds to nanoseconds: 10,000 * 1,000,000 is 10 s. The product needs the 64-bit type of
  // kAgentWaitMs, as it does not fit in 32 bits.
  p->deadlineNanos = world_.clock->nowNanos() + kAgentWaitMs * 1'000'000;
  p->withPort = true;
  p->askStillRunning = true;
  const std::string port = std::to_string(world_.port);
  p->judge = [port](bool last, const std::vector<std::string>& there, bool answers) -> std::optional<StageOutcome> {
    // Both signs are needed: an agent can be gone from the manager while some process still
    // accepts connections on the port.
    if (there.empty() && !answers) {
      return StageOutcome::ok("systemd has no job for either agent and nothing answers on port " + port);
    }
    if (!last) return std::nullopt;
    std::vector<std::string> parts;
    if (!there.empty()) parts.push_back("systemd still has " + joined(there, ", "));
    if (answers) parts.push_back("something still answers on port " + port);
    // Running out of time proves nothing either way, so this is undetermined and not failed. With
    // only the port still answering it reads "after 10 s: something still answers on port 14459".
    return StageOutcome::undetermined("after " + std::to_string(kAgentWaitMs / 1000) + " s: " + joined(parts, "; "));
  };
  p->done = std::move(done);
  poll(std::move(p));
}

void SwapStages::cancelWaitingInstaller(StageDone done) {
  offThread<StageOutcome>(
      context_.get(), [copy = world_.copy, uid = world_.uid] { return removeLeftoverInstallerJobs(copy, uid); },
      [this, done = std::move(done)](StageOutcome outcome) {
        // Has to come before the move in the next statement, which may leave the detail empty.
        if (!outcome.isOk() && world_.addLine) world_.addLine("installer: FAILED -- " + outcome.detail);
        done(std::move(outcome));
      });
}

void SwapStages::reloadAgents(StageDone done) {
  auto agents = world_.agents();
  // Taken on the GUI thread before either agent is loaded, the reverse of bootOutAgents, which
  // drops it before stopping them.
  agents->takeEjectHold();
  offThread<bool>(
      context_.get(),
      [agents] {
        // load returns nothing, so an agent that could not be started is noticed only by the
        // polling that follows.
        for (const auto& label : labels()) agents->load(label);
        return true;
      },
      [this, done = std::move(done)](bool) mutable {
        auto p = std::make_shared<Poll>();
        // The wait is counted from the end of both load calls, so slow loading does not use up the
        // 10 s. withPort keeps its default, and the port is not probed here.
        p->deadlineNanos = world_.clock->nowNanos() + kAgentWaitMs * 1'000'000;
        p->askStillRunning = false;
        p->judge = [](bool last, const std::vector<std::string>& missing, bool) -> std::optional<StageOutcome> {
          if (missing.empty()) return StageOutcome::ok("both agents are loaded again");
          if (!last) return std::nullopt;
          return StageOutcome::failed("systemd is not running " + joined(missing, ", ") +
                                      "; use Reconnect under Support, or relaunch pelkDrive");
        };
        p->done = std::move(done);
        poll(std::move(p));
      });
}

void SwapStages::remountEjected(std::vector<QPointer<mounting::SmbMount>> drives, int64_t budgetMs, StageDone done) {
  std::erase_if(drives, [](const QPointer<mounting::SmbMount>& m) { return m.isNull(); });
  if (drives.empty()) {
    done(StageOutcome::ok("nothing had been ejected"));
    return;
  }
  // The same list goes in twice: `left` is used up drive by drive, while `all` stays whole for the
  // closing sentence.
  remountNext(drives, drives, {}, budgetMs, std::move(done));
}

void SwapStages::remountNext(std::vector<QPointer<mounting::SmbMount>> left,
                             std::vector<QPointer<mounting::SmbMount>> all, std::vector<std::string> problems,
                             int64_t budgetMs, StageDone done) {
  std::erase_if(left, [](const QPointer<mounting::SmbMount>& m) { return m.isNull(); });
  if (left.empty()) {
    // One drive's problem does not stop the others from being tried. It does turn the whole stage
    // into a failure that lists only the problems, not the drives that came back.
    if (!problems.empty()) {
      done(StageOutcome::failed(joined(problems, "; ")));
      return;
    }
    std::vector<std::string> back, waiting;
    for (const auto& m : all) {
      // A drive that is unmounted but marked for its automatic remount is waiting, and the others
      // count as back. With Team mounted and Archive waiting, the sentence is "remounted Team;
      // coming back on their own once ready: Archive".
      if (m && !m->mountPath() && m->remountWhenAdapterReturns()) waiting.push_back(m->share());
    }
    for (const auto& m : all) {
      if (m && std::find(waiting.begin(), waiting.end(), m->share()) == waiting.end()) back.push_back(m->share());
    }
    done(StageOutcome::ok("remounted " + joined(back, ", ") +
                          (waiting.empty() ? "" : "; coming back on their own once ready: " + joined(waiting, ", "))));
    return;
  }
  QPointer<mounting::SmbMount> mount = left.front();
  left.erase(left.begin());
  QPointer<QObject> back(context_.get());
  mount->mountRetrying(budgetMs, kRemountStepMs, mounting::newCancelToken(),
                       [this, back, mount, left, all, problems, budgetMs, done = std::move(done)](int32_t code) mutable {
                         if (!back) return;
                         if (mount) {
                           // This has to come before the next check: marking the drive for its
                           // automatic remount is what keeps a retryable code from being listed as
                           // a problem. A drive that was already marked is not listed either,
                           // whatever its code.
                           if (mounting::SmbMount::retryable(code)) mount->setRemountWhenAdapterReturns(true);
                           if (code != 0 && !mount->remountWhenAdapterReturns()) {
                             problems.push_back(mount->share() + ": mount exited " + std::to_string(code) + " (" +
                                                mount->status() + ")");
                           }
                         }
                         remountNext(std::move(left), std::move(all), std::move(problems), budgetMs, std::move(done));
                       });
}

// A step kept after its stages have gone answers that, and touches nothing.
StageRun SwapStages::guarded(std::function<void(SwapStages&, StageDone)> step) {
  // Watches context_ because SwapStages is not a QObject itself. The pointer turns null when
  // context_ is destroyed, and only then is the captured `this` off limits.
  QPointer<QObject> alive(context_.get());
  return [this, alive, step = std::move(step)](StageDone done) {
    if (!alive) {
      done(StageOutcome::undetermined("the update controller is gone"));
      return;
    }
    step(*this, std::move(done));
  };
}

std::vector<std::pair<SwapStage, StageRun>> SwapStages::preparationStages() {
  return {{SwapStage::quiesce, guarded([](SwapStages& s, StageDone d) { s.quiesceDaemon(std::move(d)); })},
          {SwapStage::eject, guarded([](SwapStages& s, StageDone d) { s.ejectMountedDrives(std::move(d)); })},
          {SwapStage::stopAgents, guarded([](SwapStages& s, StageDone d) { s.bootOutAgents(std::move(d)); })},
          {SwapStage::confirmStopped, guarded([](SwapStages& s, StageDone d) { s.confirmAgentsStopped(std::move(d)); })}};
}

StageRun SwapStages::restoreStage(SwapStage stage) {
  switch (stage) {
    case SwapStage::cancelInstaller:
      return guarded([](SwapStages& s, StageDone d) { s.cancelWaitingInstaller(std::move(d)); });
    case SwapStage::restartAgents: return guarded([](SwapStages& s, StageDone d) { s.reloadAgents(std::move(d)); });
    case SwapStage::remount:
      // ejected_ is copied when the step is made, so a later forgetEjected() does not empty a step
      // that is already held.
      return guarded([drives = ejected_](SwapStages& s, StageDone d) {
        s.remountEjected(drives, kRemountBudgetMs, std::move(d));
      });
    // The preparation stages are listed instead of using a default, so a compiler that checks
    // switches over enums can point out a newly added stage.
    case SwapStage::quiesce:
    case SwapStage::eject:
    case SwapStage::stopAgents:
    case SwapStage::confirmStopped: break;
  }
  // Needs no guard, since it captures only the stage and does not touch the SwapStages.
  return [stage](StageDone d) {
    d(StageOutcome::failed(std::string(stageName(stage)) + " is a preparation stage, not a restore step"));
  };
}

}  // namespace pelk::app::updates
