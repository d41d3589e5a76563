/*
 * Builds the update controller's services over the live application and returns the controller
 * wired to them. Checks and staging run on a pool thread through offThread, and their answers come
 * back on the GUI thread. The swap's stages, the drive listings and the hand-over go through one
 * shared world object, which the controller's closures keep alive. The world's state and copy must
 * be set before its staging path is chosen and its stages are made, since both depend on them.
 */
#include "app/updates/live/update_controller_live.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QDateTime>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <set>

#include "app/spine/agents/agent_control.h"
#include "app/spine/links/this_copy.h"
#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/mount_liveness.h"
#include "app/spine/mounting/mount_rules.h"
#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/installed_copies.h"
#include "app/spine/relocation/relaunch.h"
#include "app/spine/state/app_state.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/action_token.h"
#include "app/spine/tokens/spend_check.h"
#include "app/updates/installer_jobs.h"
#include "app/updates/live/take_over_question.h"
#include "app/updates/manager_agents.h"
#include "app/updates/off_thread.h"
#include "app/updates/remount_check.h"
#include "app/updates/swap_stages.h"
#include "app/updates/update_offer_model.h"
#include "app/updates/updater/copy_exchange.h"
#include "app/updates/updater/updater.h"
#include "platform/files.h"

namespace pelk::app::updates {
namespace {

// Strips whitespace from both ends; a string of nothing but blanks comes back empty. The casts
// matter because std::isspace is undefined for negative char values.
std::string trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t at = 0;
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  return s.substr(at);
}

// The worker gets copies of the updater, the build number and the staging path, not `this`, so the
// source may be destroyed while a job still runs.
class LiveUpdateSource final : public UpdateSource {
 public:
  LiveUpdateSource(UpdaterSettings settings, int64_t installed, std::string staging)
      : context_(std::make_unique<QObject>()), updater_(std::move(settings)), installed_(installed),
        staging_(std::move(staging)) {}

  void check(std::function<void(Result<FeedItem, UpdateError>)> done) override {
    busy_ = true;
    using R = Result<FeedItem, UpdateError>;
    offThread<R>(
        context_.get(), [updater = updater_, installed = installed_] { return updater.check(installed); },
        [this, done = std::move(done)](R got) {
          // Cleared before `done` is called: if `done` starts the next job at once, that job's own
          // busy mark must not be wiped afterwards.
          busy_ = false;
          // Set after a failed check too, so it tells when a check last ended, not when one last
          // succeeded.
          last_ = QDateTime::currentMSecsSinceEpoch();
          done(std::move(got));
        });
  }
  void stage(const FeedItem& item, std::function<void(uint64_t)> received,
             std::function<void(Result<std::string, UpdateError>)> done) override {
    busy_ = true;
    using R = Result<std::string, UpdateError>;
    // The bytes are told on the GUI thread, and not once the source has gone.
    QPointer<QObject> back(context_.get());
    // The updater calls this away from the GUI thread, so it only posts. `back` is tested inside
    // the queued call, because a test made before posting could be stale by the time the call
    // runs.
    const auto tell = [back, received = std::move(received)](uint64_t bytes) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [back, received, bytes] {
            if (back && received) received(bytes);
          },
          Qt::QueuedConnection);
    };
    offThread<R>(
        context_.get(),
        [updater = updater_, installed = installed_, staging = staging_, item, tell] {
          // A staged copy left by an earlier attempt is ours to replace.
          std::error_code ec;
          // The error-code overload keeps a failed removal from throwing on the pool thread;
          // staging goes ahead whatever the result.
          std::filesystem::remove_all(staging, ec);
          return updater.stage(item, installed, staging, tell);
        },
        [this, done = std::move(done)](R got) {
          busy_ = false;
          done(std::move(got));
        });
  }
  bool busy() const override { return busy_; }
  std::optional<int64_t> lastCheckMs() const override { return last_; }

 private:
  std::unique_ptr<QObject> context_;  // answers are dropped once the source has gone
  Updater updater_;
  int64_t installed_;
  std::string staging_;
  bool busy_ = false;
  // Empty until a first check has ended; staging leaves it alone.
  std::optional<int64_t> last_;
};

// What the swap's closures share. The state is borrowed and must outlive the world; its drives,
// agent and daemon client are asked for at each use, so one that appears or goes later is noticed.
struct LiveWorld {
  spine::AppState* state = nullptr;
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();  // answers are dropped once the world has gone
  // Members are initialised in the order they are declared, so `owner` has to stay above this
  // line.
  QObject* context = owner.get();
  std::string copy;
  std::string staging;
  desktop::AppLogger log = desktop::appLogger("update");
  std::shared_ptr<mounting::MountClock> clock = mounting::MountClock::live();
  std::unique_ptr<SwapStages> stages;
  // The controller's stage lines (the world lives inside the controller, so it is there).
  std::function<void(const std::string&)> addLine;

  spine::AgentManager manager() const { return state->agent() ? state->agent()->manager() : spine::AgentManager{}; }

  // Call once `state` and `copy` are set: the copy's path is taken by value here, so a later
  // change would not reach the stages. Several closures capture `this`, so the world must also
  // stay at one address.
  void makeStages() {
    SwapStageWorld w;
    w.daemon = [s = state]() -> const DaemonRequesting* { return s->sharedClient(); };
    w.drives = [s = state] {
      std::vector<mounting::SmbMount*> out;
      if (s->drives()) {
        for (auto* m : s->drives()->mounts()) out.push_back(&m->smb());
      }
      return out;
    };
    // An answer is minted for the one share named, under the install-update action.
    w.ejectAnswer = [](const std::string& share) -> std::optional<spine::SafeguardAnswer> {
      return spine::mintAnswer(spine::Safeguard::Kind::Eject, spine::Safeguard::Action::installUpdate, share);
    };
    w.agents = [this]() -> std::shared_ptr<SwapAgents> {
      return std::make_shared<ManagerAgents>(
          manager(),
          // While the agents are stopped for the swap, the agent watch must not start them again.
          [s = state] {
            s->eject().unregisterApproval();
            if (s->agent()) s->agent()->holdLooks(true);
          },
          [s = state] {
            // Undoes the hold in the reverse order: the agent watch is let go first, then the
            // eject approval is registered again.
            if (s->agent()) s->agent()->holdLooks(false);
            s->eject().registerApproval();
          });
    };
    w.port = mounting::smbPort(state->places());
    w.copy = copy;
    w.uid = ::getuid();
    w.clock = clock;
    w.addLine = [this](const std::string& line) {
      if (addLine) addLine(line);
    };
    stages = std::make_unique<SwapStages>(std::move(w));
  }

  // Lists the drives the swap ejected, or with `onlyOwed` those still waiting to come back: not
  // mounted now, and marked to be remounted. If three were ejected, one is mounted again and one
  // carries no mark, `false` gives three and `true` gives one.
  std::vector<EjectedDrive> ejectedDrives(bool onlyOwed) const {
    std::vector<EjectedDrive> out;
    for (const auto& m : stages->ejected()) {
      if (!m) continue;
      if (onlyOwed && (m->mountPath() || !m->remountWhenAdapterReturns())) continue;
      out.push_back({m->driveID(), m->share()});
    }
    return out;
  }

  void checkRemount(const SwapMarker& marker, const std::string& leadIn, std::function<void(std::string)> status) {
    RemountWorld w;
    // Read anew whenever the check asks, and drives without a mount path are listed too, so a
    // drive that comes back between two looks can be seen.
    w.drives = [s = state] {
      std::vector<ListedDrive> out;
      if (s->drives()) {
        for (auto* m : s->drives()->mounts()) out.push_back({m->smb().driveID(), m->smb().share(), m->smb().mountPath()});
      }
      return out;
    };
    w.daemonLog = state->places().shared().daemon_log();
    w.clock = clock;
    w.addLine = [this](const std::string& line) {
      if (addLine) addLine(line);
    };
    checkRemountAfterSwap(std::move(w), marker, leadIn, context, std::move(status));
  }

  // Whether the installed copy is the administrator's, which only the root helper may exchange.
  bool systemCopy() const {
    struct stat st {};
    // lstat looks at the path itself, not at what a link there points to. For a person with uid
    // 1000, a copy owned by uid 0 gives true and one owned by 1000 gives false. A path that cannot
    // be read also gives false, unless it is the system folder itself.
    return copy == spine::kSystemApplications || (::lstat(copy.c_str(), &st) == 0 && st.st_uid != ::getuid());
  }

  // Puts the staged build in place of the installed copy, then relaunches. One of `refused` and
  // `quit` is called on the GUI thread, or neither if the world has gone by then.
  void handOver(const std::string& staged, std::function<void(std::string)> refused, std::function<void()> quit) {
    using R = Result<void, std::string>;
    // Ownership is read while this closure is made, before the exchange can change what lies at
    // `copy`.
    offThread<R>(
        context,
        [staged, copy = copy, system = systemCopy()]() -> R {
          if (!system) return exchangeCopies(staged, copy, spine::builtInSigningKey());
          // A password prompt left open longer than this is taken as a no.
          auto done = runAsAdministratorWithin(systemSwapArguments(staged, copy), 120);
          if (done.ok()) {
            // The helper put its own copy in place; ours in the support folder has served.
            std::error_code ec;
            // Done only on success: after a refusal the staged build stays where it is. A failed
            // removal does not turn a finished exchange into an error.
            std::filesystem::remove_all(staged, ec);
          }
          return done;
        },
        [this, refused = std::move(refused), quit = std::move(quit)](R done) {
          if (!done.ok()) {
            refused(done.error());
            return;
          }
          if (addLine) addLine("the checked copy is in place at " + copy + "; relaunching from it now");
          // The relaunch has to be set up before `quit` ends this process. It comes after the
          // exchange, so `refused` can also be called with the new build already in place.
          if (!spine::AppMove::relaunchFrom(copy)) {
            refused("the program could not be started again from " + copy);
            return;
          }
          quit();
        });
  }
};

}  // namespace

std::shared_ptr<UpdateController> liveUpdateController(spine::AppState& state, UpdateOfferModel* offer,
                                                       std::function<void()> quit) {
  UpdateControllerServices s;
  s.clock = UpdateClock::live(state.sleepWatcher());
  s.defaults = &state.defaults();
  s.offer = offer;
  // Empty when the program's folder is not known; no update source is made in that case.
  const std::string copy = spine::thisCopyFolder().value_or("");
  s.copy = copy;
  // The take-over question's answer is checked where it is spent, as a restart's.
  s.checkTakeOver = takeOverAnswerChecks;
  // Must run before the source is made, which takes its installed build number from `s.build`. An
  // unreadable manifest or an empty field leaves the services' own default standing.
  if (auto manifest = platform::read_file(platform::join(copy, spine::kManifestName)); manifest.ok()) {
    if (auto read = spine::BundleManifest::read(*manifest)) {
      if (!read->build.empty()) s.build = read->build;
      if (!read->version.empty()) s.version = read->version;
    }
  }
  auto world = std::make_shared<LiveWorld>();
  world->state = &state;
  world->copy = copy;
  // The build is staged where the exchange can take it in one step: beside a copy the person owns;
  // for the administrator's, in the support folder, from where the root helper copies it.
  world->staging = world->systemCopy() ? platform::join(state.places().shared().support(), kStagedCopyName)
                                       : platform::join(platform::folder_of(copy), kStagedCopyName);

  std::string feed;
  // The environment variable wins over the copy's file, but one set to an empty string counts as
  // not given. With neither, `feed` stays empty and the controller gets no source.
  if (const char* given = std::getenv("PELK_UPDATE_URL"); given && *given) {
    feed = given;
  } else if (auto named = platform::read_file(platform::join(copy, "share/pelkDrive/update-url")); named.ok()) {
    feed = trimmed(*named);
  }
  if (!feed.empty() && !copy.empty()) {
    UpdaterSettings settings;
    settings.feedUrl = feed;
    settings.keyBase64 = std::string(spine::builtInSigningKey());
    // Only a build whose copies are checked under the test key reads a feed over loopback http.
    settings.loopbackHttp = spine::builtInSigningKey() != spine::kReleaseSigningKey;
    s.source = std::make_unique<LiveUpdateSource>(std::move(settings),
                                                  spine::AppMove::buildNumberOf(s.build), world->staging);
  }

  // The closures below use `world->stages` without testing it, so the stages are made first.
  world->makeStages();
  s.world.preparationStages = [world] {
    std::vector<Stage> out;
    for (auto& [name, run] : world->stages->preparationStages()) out.push_back(Stage{name, std::move(run)});
    return out;
  };
  // False as well when there is no drive list or no drive has this ID.
  s.world.mounted = [world](const std::string& driveID) {
    if (!world->state->drives()) return false;
    for (auto* m : world->state->drives()->mounts()) {
      if (m->smb().driveID() == driveID) return m->smb().mountPath().has_value();
    }
    return false;
  };
  // Stages other than cancelInstaller pass through unchanged, as does that one for a copy the
  // person owns. Otherwise the staging folder and its ".download" neighbour are cleared before the
  // stage's own work runs; a missing folder is no error to remove_all.
  s.world.restoreStage = [world](SwapStage name) {
    auto run = world->stages->restoreStage(name);
    if (name != SwapStage::cancelInstaller || !world->systemCopy()) return Stage{name, std::move(run)};
    // For the administrator's copy the build waits in the support folder, which is ours to clear
    // as well; only the root helper could ever put that one in place.
    return Stage{name, [world, run = std::move(run)](StageDone done) {
                   std::error_code ec;
                   std::filesystem::remove_all(world->staging + ".download", ec);
                   std::filesystem::remove_all(world->staging, ec);
                   run(std::move(done));
                 }};
  };
  s.world.ejected = [world] { return world->ejectedDrives(false); };
  s.world.forgetEjected = [world] { world->stages->forgetEjected(); };
  s.world.owed = [world] { return world->ejectedDrives(true); };
  // Holds plain values instead of the world, so whether the copy is the administrator's is settled
  // when the controller is built, while restoreStage asks again each time.
  s.world.removeWaitingInstaller = [copy, staging = world->staging, system = world->systemCopy()] {
    if (system) {
      // The administrator's copy's build waits in the support folder, ours to clear.
      std::error_code ec;
      std::filesystem::remove_all(staging + ".download", ec);
      std::filesystem::remove_all(staging, ec);
    }
    // Runs for both kinds of copy; the outcome is logged and also returned to the caller.
    const StageOutcome outcome = removeLeftoverInstallerJobs(copy, ::getuid());
    const desktop::AppLogger log = desktop::appLogger("update");
    if (outcome.kind == StageOutcome::Kind::failed) {
      log.error("installer: %{public}s", outcome.detail);
    } else {
      log.log("installer: %{public}s", outcome.detail);
    }
    return outcome;
  };
  s.world.handOver = [world, quit](const std::string& staged, std::function<void(std::string)> refused) {
    world->handOver(staged, std::move(refused), quit);
  };
  s.world.checkRemount = [world](const SwapMarker& marker, const std::string& leadIn,
                                 std::function<void(std::string)> status) {
    world->checkRemount(marker, leadIn, std::move(status));
  };
  s.world.restartAgentsUngated = [world] {
    const auto answer = spine::mintRestartAnswer(spine::Safeguard::Action::installUpdate);
    // The worker owns copies of the manager, the answer and the logger, so it can finish after the
    // world has gone. A kickstart that fails is logged and does not keep the next agent from being
    // tried.
    QThreadPool::globalInstance()->start([m = world->manager(), answer, log = world->log] {
      for (const char* label : {spine::kSmbAgent, spine::kDaemonAgent}) {
        const auto out = spine::kickstartAgent(m, spine::Safeguard::Action::installUpdate, label,
                                               spine::checkRestartToken, {answer.token, answer.subject});
        if (out.status != 0) {
          log.error("ungated swap: kickstart %{public}s exited %d: %{public}s", label, out.status, trimmed(out.text));
        } else {
          log.log("ungated swap: restarted %{public}s", label);
        }
      }
    });
  };
  // Errors go to the log alone until setShowError replaces this, as attachErrorNotice does.
  s.showError = [](const std::string& title, const std::string& text) {
    desktop::appLogger("update").error("%{public}s %{public}s", title, text);
  };
  auto controller = std::make_shared<UpdateController>(std::move(s));
  // A plain pointer on purpose: the controller's closures own the world, so a shared pointer here
  // would form a cycle and neither would ever be freed.
  world->addLine = [c = controller.get()](const std::string& line) { c->addStageLine(line); };
  return controller;
}

}  // namespace pelk::app::updates
