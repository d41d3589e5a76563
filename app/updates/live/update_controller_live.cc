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
#include "app/updates/update_offer_model.h"
#include "app/updates/updater/copy_exchange.h"
#include "app/updates/updater/updater.h"
#include "platform/files.h"

namespace pelk::app::updates {
namespace {

using Done = std::function<void(StageOutcome)>;

// Runs `work` on the pool and its answer on the GUI thread, unless `context` went meanwhile.
template <class T>
void offThread(QObject* context, std::function<T()> work, std::function<void(T)> done) {
  QPointer<QObject> back(context);
  QThreadPool::globalInstance()->start([back, work = std::move(work), done = std::move(done)]() mutable {
    auto value = std::make_shared<T>(work());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [back, value, done = std::move(done)] {
          if (back) done(std::move(*value));
        },
        Qt::QueuedConnection);
  });
}

std::string trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t at = 0;
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  return s.substr(at);
}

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
          busy_ = false;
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
  std::optional<int64_t> last_;
};

// Whether anything accepts a connection on 127.0.0.1 at the port; true too when no socket can be
// made, since then nothing can be said to be gone.
bool portAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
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

struct LiveWorld {
  spine::AppState* state = nullptr;
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();  // answers are dropped once the world has gone
  QObject* context = owner.get();
  std::shared_ptr<UpdateClock> clock;
  std::string copy;
  std::string staging;
  std::vector<mounting::SmbMount*> ejected;
  desktop::AppLogger log = desktop::appLogger("update");
  // The controller's stage lines (the world lives inside the controller, so it is there).
  std::function<void(const std::string&)> addLine;

  std::vector<mounting::SmbMount*> mounted() const {
    std::vector<mounting::SmbMount*> out;
    if (!state->drives()) return out;
    for (auto* m : state->drives()->mounts()) {
      if (m->smb().mountPath()) out.push_back(&m->smb());
    }
    return out;
  }

  void quiesce(Done done) {
    const DaemonClient* client = state->sharedClient();
    if (!client) {
      done(StageOutcome::undetermined("no app group container, so the daemon could not be asked"));
      return;
    }
    using R = std::optional<Result<Bytes, DaemonError>>;
    offThread<R>(
        context, [client] { return R(client->request(DaemonOp::saving, {})); },
        [this, done = std::move(done)](R reply) {
          if (auto line = quiesceLogDetail(*reply)) log.log("%{public}s", *line);
          done(quiesceOutcome(*reply));
        });
  }

  void ejectNext(std::vector<mounting::SmbMount*> left, std::vector<std::string> shares, Done done) {
    if (left.empty()) {
      std::vector<std::string> still;
      for (auto* m : mounted()) still.push_back(m->share() + " is still mounted: " + m->status());
      if (!still.empty()) {
        std::string text;
        for (const auto& s : still) text += (text.empty() ? "" : "; ") + s;
        done(StageOutcome::failed(text));
        return;
      }
      std::string text;
      for (const auto& s : shares) text += (text.empty() ? "" : ", ") + s;
      done(StageOutcome::ok("ejected " + text));
      return;
    }
    auto* mount = left.front();
    left.erase(left.begin());
    const auto answer = spine::mintAnswer(spine::Safeguard::Kind::Eject, spine::Safeguard::Action::installUpdate,
                                          mount->share());
    QPointer<QObject> back(context);
    mount->ejectGuarded(spine::Safeguard::Action::installUpdate, true, answer.token, answer.subject,
                        [this, back, mount, left, shares, done = std::move(done)]() mutable {
                          if (!back) return;
                          if (!mount->mountPath()) ejected.push_back(mount);
                          ejectNext(std::move(left), std::move(shares), std::move(done));
                        });
  }

  void eject(Done done) {
    auto drives = mounted();
    if (drives.empty()) {
      done(StageOutcome::ok("no drive was mounted"));
      return;
    }
    std::vector<std::string> shares;
    for (auto* m : drives) shares.push_back(m->share());
    ejectNext(std::move(drives), std::move(shares), std::move(done));
  }

  spine::AgentManager manager() const { return state->agent() ? state->agent()->manager() : spine::AgentManager{}; }

  void stopAgents(Done done) {
    state->eject().unregisterApproval();
    using R = std::vector<std::string>;
    offThread<R>(
        context,
        [m = manager()] {
          R problems;
          for (const char* label : {spine::kSmbAgent, spine::kDaemonAgent}) {
            const auto out = spine::unregisterAgent(m, label);
            if (out.status == 0) continue;
            std::string line = std::string(label) + ": launchctl bootout exited " + std::to_string(out.status);
            if (!trimmed(out.text).empty()) line += " (" + trimmed(out.text) + ")";
            problems.push_back(line);
          }
          return problems;
        },
        [done = std::move(done)](R problems) {
          if (problems.empty()) {
            done(StageOutcome::ok(std::string("booted out ") + spine::kSmbAgent + ", " + spine::kDaemonAgent +
                                  " and dropped the eject hold"));
            return;
          }
          std::string text;
          for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
          done(StageOutcome::failed(text));
        });
  }

  // Checks every 0.5 s for at most 10 s; `judge` answers none to go on, else the outcome.
  void pollAgents(int64_t deadline, std::function<std::optional<StageOutcome>(bool last, const std::vector<std::string>& known, bool port)> judge,
                  Done done) {
    using R = std::pair<std::vector<std::string>, bool>;
    const int port = mounting::smbPort(state->places());
    offThread<R>(
        context,
        [m = manager(), port] {
          R seen;
          for (const char* label : {spine::kSmbAgent, spine::kDaemonAgent}) {
            auto known = spine::agentKnown(m, label);
            if (!known.ok() || *known) seen.first.push_back(label);
          }
          seen.second = portAnswers(port);
          return seen;
        },
        [this, deadline, judge = std::move(judge), done = std::move(done)](R seen) mutable {
          const bool last = clock->nowMs() >= deadline;
          if (auto outcome = judge(last, seen.first, seen.second)) {
            done(*outcome);
            return;
          }
          clock->sleep(context, 500, newWaitToken(), [this, deadline, judge = std::move(judge), done = std::move(done)]() mutable {
            pollAgents(deadline, std::move(judge), std::move(done));
          });
        });
  }

  void confirmStopped(Done done) {
    const int port = mounting::smbPort(state->places());
    pollAgents(clock->nowMs() + 10'000,
               [port](bool last, const std::vector<std::string>& known, bool answers) -> std::optional<StageOutcome> {
                 if (known.empty() && !answers) {
                   return StageOutcome::ok("launchd has no job for either agent and nothing answers on port " +
                                           std::to_string(port));
                 }
                 if (!last) return std::nullopt;
                 std::string text;
                 if (!known.empty()) {
                   text = "launchd still has ";
                   for (size_t i = 0; i < known.size(); ++i) text += (i ? ", " : "") + known[i];
                 }
                 if (answers) text += (text.empty() ? "" : "; ") + ("something still answers on port " + std::to_string(port));
                 return StageOutcome::undetermined("after 10 s: " + text);
               },
               std::move(done));
  }

  void cancelInstaller(Done done) {
    // A staged copy of ours left waiting is removed, so nothing can exchange it later without the
    // gate; one owned by root (staged for the system copy) is beyond this account.
    struct stat st {};
    std::vector<std::string> removed;
    std::vector<std::string> problems;
    std::vector<std::string> waiting{staging, staging + ".download"};
    // The root helper's copy beside the administrator's, left only when the helper stopped half-way.
    if (systemCopy()) waiting.push_back(platform::join(platform::folder_of(copy), kStagedCopyName));
    for (const std::string& path : waiting) {
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (st.st_uid != ::getuid()) {
        problems.push_back(path + " is waiting in the system domain (an update staged with administrator rights), "
                                  "which this app cannot remove; an administrator must run `sudo rm -rf " + path +
                           "` before this app next quits");
        continue;
      }
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      if (ec) {
        problems.push_back(path + ": " + ec.message());
      } else {
        removed.push_back(path);
      }
    }
    if (!problems.empty()) {
      std::string text;
      for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
      log.error("installer: %{public}s", text);
      done(StageOutcome::failed("a staged build may still be exchanged later: " + text));
      return;
    }
    std::string text = removed.empty() ? "no staged build was waiting" : "removed ";
    for (size_t i = 0; i < removed.size(); ++i) text += (i ? ", " : "") + removed[i];
    log.log("installer: %{public}s", text);
    done(StageOutcome::ok(text));
  }

  void restartAgents(Done done) {
    state->eject().registerApproval();
    using R = bool;
    offThread<R>(
        context,
        [m = manager()] {
          for (const char* label : {spine::kSmbAgent, spine::kDaemonAgent}) (void)spine::registerAgent(m, label);
          return true;
        },
        [this, done = std::move(done)](R) mutable {
          pollAgents(clock->nowMs() + 10'000,
                     [](bool last, const std::vector<std::string>& known, bool) -> std::optional<StageOutcome> {
                       std::vector<std::string> missing;
                       for (const char* label : {spine::kSmbAgent, spine::kDaemonAgent}) {
                         if (std::find(known.begin(), known.end(), label) == known.end()) missing.emplace_back(label);
                       }
                       if (missing.empty()) return StageOutcome::ok("both agents are loaded again");
                       if (!last) return std::nullopt;
                       std::string text;
                       for (size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
                       return StageOutcome::failed("launchd is not running " + text +
                                                   "; use Reconnect under Support, or relaunch pelkDrive");
                     },
                     std::move(done));
        });
  }

  void remountNext(std::vector<mounting::SmbMount*> left, std::vector<std::string> problems,
                   std::vector<mounting::SmbMount*> all, Done done) {
    if (left.empty()) {
      if (!problems.empty()) {
        std::string text;
        for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
        done(StageOutcome::failed(text));
        return;
      }
      std::string back, waiting;
      for (auto* m : all) {
        const bool waits = !m->mountPath() && m->remountWhenAdapterReturns();
        std::string& into = waits ? waiting : back;
        into += (into.empty() ? "" : ", ") + m->share();
      }
      done(StageOutcome::ok("remounted " + back + (waiting.empty() ? "" : "; coming back on their own once ready: " + waiting)));
      return;
    }
    auto* mount = left.front();
    left.erase(left.begin());
    QPointer<QObject> back(context);
    mount->mountRetrying(60'000, 500, std::make_shared<mounting::TaskCancel>(),
                         [this, back, mount, left, problems, all, done = std::move(done)](int32_t code) mutable {
                           if (!back) return;
                           if (mounting::SmbMount::retryable(code)) mount->setRemountWhenAdapterReturns(true);
                           if (code != 0 && !mount->remountWhenAdapterReturns()) {
                             problems.push_back(mount->share() + ": mount exited " + std::to_string(code) + " (" +
                                                mount->status() + ")");
                           }
                           remountNext(std::move(left), std::move(problems), std::move(all), std::move(done));
                         });
  }

  void remount(std::vector<mounting::SmbMount*> drives, Done done) {
    if (drives.empty()) {
      done(StageOutcome::ok("nothing had been ejected"));
      return;
    }
    remountNext(drives, {}, drives, std::move(done));
  }

  // After a relaunch: the drive list watched every second for at most 60 s until every drive the
  // old build ejected is mounted again, then each asked whether it answers.
  void checkRemount(SwapMarker marker, std::string leadIn, int64_t deadline, std::map<std::string, std::string> missing,
                    std::function<void(std::string)> status, std::function<void(const std::string&)> line) {
    std::map<std::string, std::string> listed;
    std::set<std::string> mountedIDs;
    if (state->drives()) {
      for (auto* m : state->drives()->mounts()) {
        listed[m->smb().driveID()] = m->smb().share();
        if (m->smb().mountPath()) mountedIDs.insert(m->smb().driveID());
      }
    }
    if (clock->nowMs() >= deadline) {
      std::vector<std::string> names;
      for (const auto& [id, share] : missing) names.push_back(share);
      std::sort(names.begin(), names.end());
      std::string text;
      for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
      text = names.empty() ? "no drive was listed" : text + " not mounted";
      line("remount: FAILED -- " + text + " 60 s after the swap");
      if (marker.previous) {
        auto log = platform::read_file(state->places().shared().daemon_log());
        if (log.ok()) {
          const size_t start = marker.logMark && static_cast<size_t>(*marker.logMark) <= log->size()
                                   ? static_cast<size_t>(*marker.logMark) : 0;
          auto refused = newerIndexDrives(std::string_view(*log).substr(start));
          if (!refused.empty()) {
            std::string names;
            for (const auto& n : refused) names += (names.empty() ? "" : ", ") + n;
            line("remount: " + names + " refused by this build: a newer version changed its index");
            status(newerIndexMessage(leadIn, refused));
            return;
          }
        }
      }
      status(leadIn + ", but a drive did not come back. Press Mount, or see the log.");
      return;
    }
    missing.clear();
    const bool nothingYet = !marker.ejected && listed.empty();
    if (!nothingYet) {
      const auto& expected = marker.ejected ? *marker.ejected : listed;
      for (const auto& [id, share] : expected) {
        if (!mountedIDs.contains(id)) missing[id] = share;
      }
      if (missing.empty()) {
        probeRemounted(expected, leadIn, std::move(status), std::move(line));
        return;
      }
    }
    clock->sleep(context, 1000, newWaitToken(),
                 [this, marker = std::move(marker), leadIn = std::move(leadIn), deadline, missing = std::move(missing),
                  status = std::move(status), line = std::move(line)]() mutable {
                   checkRemount(std::move(marker), std::move(leadIn), deadline, std::move(missing), std::move(status),
                                std::move(line));
                 });
  }

  void probeRemounted(const std::map<std::string, std::string>& expected, const std::string& leadIn,
                      std::function<void(std::string)> status, std::function<void(const std::string&)> line) {
    if (expected.empty()) {
      line("remount: ok -- no drive had been ejected");
      status(leadIn);
      return;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto* m : state->drives()->mounts()) {
      if (expected.contains(m->smb().driveID()) && m->smb().mountPath()) entries.emplace_back(m->smb().share(), *m->smb().mountPath());
    }
    std::vector<std::string> shares;
    for (const auto& [id, share] : expected) shares.push_back(share);
    std::sort(shares.begin(), shares.end());
    using R = std::vector<std::string>;
    // All probes at once, each bounded by 5 s, so the answer takes about as long as the slowest.
    offThread<R>(
        context,
        [entries] {
          std::vector<std::future<std::pair<std::string, mounting::MountLiveness::Outcome>>> probes;
          for (const auto& [share, path] : entries) {
            probes.push_back(std::async(std::launch::async, [share, path] {
              return std::make_pair(share, mounting::MountLiveness::probe(path, mounting::MountLiveness::kProbeSeconds));
            }));
          }
          R failures;
          for (auto& p : probes) {
            auto [share, outcome] = p.get();
            if (outcome.kind != mounting::MountLiveness::Outcome::Kind::answered) failures.push_back(share + ": " + outcome.line());
          }
          std::sort(failures.begin(), failures.end());
          return failures;
        },
        [leadIn, shares, status = std::move(status), line = std::move(line)](R failures) {
          if (!failures.empty()) {
            std::string text;
            for (const auto& f : failures) text += (text.empty() ? "" : "; ") + f;
            line("remount: FAILED -- mounted, but " + text);
            status(leadIn + ", but a drive is not answering. See the log.");
            return;
          }
          std::string text;
          for (const auto& s : shares) text += (text.empty() ? "" : ", ") + s;
          line("remount: ok -- " + text + " mounted and answering");
          status(leadIn + "; drive back");
        });
  }

  // Whether the installed copy is the administrator's, which only the root helper may exchange.
  bool systemCopy() const {
    struct stat st {};
    return copy == spine::kSystemApplications || (::lstat(copy.c_str(), &st) == 0 && st.st_uid != ::getuid());
  }

  void handOver(const std::string& staged, std::function<void(std::string)> refused, std::function<void()> quit) {
    using R = Result<void, std::string>;
    offThread<R>(
        context,
        [staged, copy = copy, system = systemCopy()]() -> R {
          // A password prompt left open longer than this is taken as a no.
          if (system) return runAsAdministratorWithin(systemSwapArguments(staged, copy), 120);
          return exchangeCopies(staged, copy, spine::builtInSigningKey());
        },
        [this, refused = std::move(refused), quit = std::move(quit)](R done) {
          if (!done.ok()) {
            refused(done.error());
            return;
          }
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
  const std::string copy = spine::thisCopyFolder().value_or("");
  s.copy = copy;
  if (auto manifest = platform::read_file(platform::join(copy, spine::kManifestName)); manifest.ok()) {
    if (auto read = spine::BundleManifest::read(*manifest)) {
      if (!read->build.empty()) s.build = read->build;
      if (!read->version.empty()) s.version = read->version;
    }
  }
  auto world = std::make_shared<LiveWorld>();
  world->state = &state;
  world->clock = s.clock;
  world->copy = copy;
  // The build is staged where the exchange can take it in one step: beside a copy the person owns;
  // for the administrator's, in the support folder, from where the root helper copies it.
  world->staging = world->systemCopy() ? platform::join(state.places().shared().support(), kStagedCopyName)
                                       : platform::join(platform::folder_of(copy), kStagedCopyName);

  std::string feed;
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

  const auto stage = [world](SwapStage name, void (LiveWorld::*run)(Done)) {
    return Stage{name, [world, run](Done done) { ((*world).*run)(std::move(done)); }};
  };
  s.world.preparationStages = [stage] {
    return std::vector<Stage>{stage(SwapStage::quiesce, &LiveWorld::quiesce), stage(SwapStage::eject, &LiveWorld::eject),
                              stage(SwapStage::stopAgents, &LiveWorld::stopAgents),
                              stage(SwapStage::confirmStopped, &LiveWorld::confirmStopped)};
  };
  s.world.restoreStage = [world, stage](SwapStage name) -> Stage {
    switch (name) {
      case SwapStage::cancelInstaller: return stage(name, &LiveWorld::cancelInstaller);
      case SwapStage::restartAgents: return stage(name, &LiveWorld::restartAgents);
      case SwapStage::remount: {
        auto drives = world->ejected;
        return Stage{name, [world, drives](Done done) { world->remount(drives, std::move(done)); }};
      }
      default: break;
    }
    return Stage{name, [name](Done done) {
                   done(StageOutcome::failed(std::string(stageName(name)) + " is a preparation stage, not a restore step"));
                 }};
  };
  s.world.ejected = [world] {
    std::vector<EjectedDrive> out;
    for (auto* m : world->ejected) out.push_back({m->driveID(), m->share()});
    return out;
  };
  s.world.forgetEjected = [world] { world->ejected.clear(); };
  s.world.owed = [world] {
    std::vector<EjectedDrive> out;
    for (auto* m : world->ejected) {
      if (!m->mountPath() && m->remountWhenAdapterReturns()) out.push_back({m->driveID(), m->share()});
    }
    return out;
  };
  s.world.mounted = [world](const std::string& driveID) {
    if (!world->state->drives()) return false;
    for (auto* m : world->state->drives()->mounts()) {
      if (m->smb().driveID() == driveID) return m->smb().mountPath().has_value();
    }
    return false;
  };
  s.world.handOver = [world, quit](const std::string& staged, std::function<void(std::string)> refused) {
    world->handOver(staged, std::move(refused), quit);
  };
  s.world.checkRemount = [world](const SwapMarker& marker, const std::string& leadIn,
                                 std::function<void(std::string)> status) {
    world->checkRemount(marker, leadIn, world->clock->nowMs() + 60'000, {}, std::move(status),
                        [world](const std::string& line) {
                          if (world->addLine) world->addLine(line);
                        });
  };
  s.world.restartAgentsUngated = [world] {
    const auto answer = spine::mintRestartAnswer(spine::Safeguard::Action::installUpdate);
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
  s.showError = [](const std::string& title, const std::string& text) {
    desktop::appLogger("update").error("%{public}s %{public}s", title, text);
  };
  auto controller = std::make_shared<UpdateController>(std::move(s));
  world->addLine = [c = controller.get()](const std::string& line) { c->addStageLine(line); };
  return controller;
}

}  // namespace pelk::app::updates
