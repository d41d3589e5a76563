/*
 * Reads the daemon's storage reply into the figures and texts the views show, and carries out a
 * limit change and a cache clear. A read goes from refreshThen through a pool thread into
 * applyFigures, which parses the bytes in wire order and emits changed. A limit change needs its
 * steps in order: checkLimit records the figure it allowed in checked_gb_, and applyLimit accepts
 * only that figure, writes it to the config and restarts the agent. A clear is tied together by
 * the id in clearing_, which its timer and progress polls compare before they touch the note. The
 * daemon, timers, notices and settings are reached through CacheServices, so they can be replaced.
 */
#include "app/models/cache_model.h"

#include <QTimer>

#include <QUuid>
#include <cmath>
#include <cstdio>

#include "app/models/cache_limit.h"
#include "app/models/default_budget.h"
#include "app/models/storage_texts.h"
#include "app/spine/mounting/background.h"
#include "app/spine/tokens/spend_check.h"

namespace pelk::app::views {

using models::DiskRoom;
using spine::Safeguard::Action;

namespace {

constexpr double kGB = 1'000'000'000.0;
// applyFigures compares the picker note with this text to drop it once the room record is known.
// Only an exact match is recognised, so a change of wording here also changes which note is
// dropped.
constexpr const char* kNearlyFull =
    "This device's disk is nearly full, so the automatic cache is small. Free up space on this device to make room "
    "for more.";
constexpr const char* kUncheckedNote = "Couldn't check how much room this device has. Try again in a moment.";

// The text at `at` (a 16-bit length and its bytes), taken as far as the reply goes.
std::string textAt(BodyView reply, size_t& at) {
  // With fewer than two bytes left there is no length to read. Moving `at` to the end makes the
  // later reads in the same reply come out empty too.
  if (at + 2 > reply.size()) {
    at = reply.size();
    return {};
  }
  const size_t n = (size_t(reply[at]) << 8) | reply[at + 1];
  at += 2;
  // The check above leaves `at` no greater than the size, so this subtraction cannot wrap.
  const size_t take = std::min(n, reply.size() - at);
  std::string text(reinterpret_cast<const char*>(reply.data() + at), take);
  // Advances by the declared length, not by what was taken. After a cut text `at` lies past the
  // end, so the caller's bounds checks fail instead of reading figures from the wrong place.
  at += n;
  return text;
}

// Halves round up and the result is never below 1: 1,500,000,000 bytes give 2, and 400,000,000
// give 1 where plain rounding gives 0.
int64_t roundedGB(uint64_t bytes) { return std::max<int64_t>(int64_t(std::llround(double(bytes) / kGB)), 1); }

// Decimal gigabytes, two decimals under 100,000,000 bytes and one from there.
std::string gbFigure(uint64_t bytes) {
  char out[32];
  // With one decimal 40,000,000 bytes would print as 0.0; two decimals give 0.04.
  std::snprintf(out, sizeof out, bytes < 100'000'000 ? "%.2f" : "%.1f", double(bytes) / kGB);
  return out;
}

std::string naturalList(const std::vector<std::string>& names) { return joinedNames(names); }

}  // namespace

CacheServices CacheServices::live(const desktop::AppPlaces& places, const DaemonRequesting* shared, std::string bundle,
                                  spine::AgentManager agents, const desktop::Defaults& defaults,
                                  mounting::Notifiers& notifiers) {
  CacheServices s;
  const std::string socket = places.shared().daemon_socket();
  // Without a shared client both client and configPath stay empty, and the model tests for each
  // before using it.
  if (shared) {
    // The shared client lives as long as the process.
    s.client = std::shared_ptr<const DaemonRequesting>(shared, [](const DaemonRequesting*) {});
    s.configPath = places.shared().config();
  }
  // The socket path is captured by value, so these calls don't depend on `places` after this
  // function returns.
  s.clientFor = [socket](double seconds) { return std::make_shared<DaemonClient>(socket, seconds); };
  s.freeing = [socket] { return freeingStatus(socket); };
  s.bundlePath = std::move(bundle);
  s.restart = [agents = std::move(agents)](spine::Safeguard::Action action, const spine::SafeguardAnswer& answer) {
    return spine::restartDaemonAgent(agents, action, {answer.token, answer.subject}).get();
  };
  // The settings and the notifiers are captured by reference, so both must outlive these services.
  // Reading the setting at each call lets a change apply to the next notice.
  s.lowOnRoomOn = [&defaults] { return defaults.boolValue("notify.lowOnRoom").value_or(true); };
  s.post = [&notifiers](int kind, const std::string& title, const std::string& body) {
    notifiers.devices().diskRoomNotice(kind, title, body);
  };
  s.after = [](int ms, std::function<void()> then) { QTimer::singleShot(ms, std::move(then)); };
  s.volume = models::diskDisplayName(places.shared().group());
  s.heldSaves = [&notifiers] { return notifiers.landings().held(); };
  return s;
}

CacheModel::CacheModel(CacheServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), log_(desktop::appLogger("host")) {}

void CacheModel::setBudgetGB(double gb) {
  // Skips the signal for an unchanged value, so a picker bound both ways to budgetGB doesn't set
  // off another round of updates. Only the shown choice changes here; budget_bytes_ still holds
  // the limit in force.
  if (gb == budget_gb_) return;
  budget_gb_ = gb;
  emit changed();
}

QString CacheModel::roomMessageText() const {
  if (!room_) return {};
  return QString::fromStdString(DiskRoom::message(*room_, services_.volume, heldSaves()).value_or(""));
}

void CacheModel::refreshThen(std::function<void()> done) {
  auto finished = [done] {
    if (done) done();
  };
  // With no client the answer comes at once on the calling thread, and `done` runs before this
  // function returns.
  if (!services_.client) {
    summary_ = kUnavailable;
    log_.error("cache unavailable: no app group container");
    emit changed();
    return finished();
  }
  // One read at a time. A call that finds one running doesn't queue another, and its `done` runs
  // at once, before the running read has published.
  if (asking_) return finished();
  asking_ = true;
  // The pool job holds its own reference to the client and touches no member, since members belong
  // to the GUI thread.
  const auto client = services_.client;
  mounting::inBackground<std::optional<Bytes>>(
      this,
      [client]() -> std::optional<Bytes> {
        auto reply = client->request(DaemonOp::cacheStatus, {});
        if (!reply.ok()) return std::nullopt;
        return std::move(*reply);
      },
      [this, finished](std::optional<Bytes> reply) {
        // Cleared before the figures are applied, so a refresh called from a changed or onEngine
        // handler can start a new read.
        asking_ = false;
        applyFigures(reply);
        finished();
      });
}

// Drops what only a live reply can vouch for. The limit, the picker and the engine verdict stay as
// last read, and onEngine isn't called because applyFigures returns here first.
void CacheModel::unavailable(const std::string& why) {
  summary_ = kUnavailable;
  root_.reset();
  foreign_.reset();
  per_drive_.reset();
  room_.reset();
  freeable_ = 0;
  kept_offline_ = 0;
  log_.error("cache stats unavailable: %{public}s", why);
  emit changed();
}

void CacheModel::applyFigures(const std::optional<Bytes>& reply) {
  if (!reply) return unavailable("no reply");
  // 34 is the shortest reply that can be parsed: four 8-byte figures (32 bytes) and the 2-byte
  // length of the root text.
  if (reply->size() < 34) return unavailable("reply of " + std::to_string(reply->size()) + " bytes");
  const BodyView r(*reply);
  const uint64_t limit = readWireU64(r, 0);
  const uint64_t resident = readWireU64(r, 8);
  const uint64_t kept = readWireU64(r, 16);
  const uint64_t kept_files = readWireU64(r, 24);
  size_t at = 32;
  root_ = textAt(r, at);
  const std::string engine_path = at + 2 <= r.size() ? textAt(r, at) : (at = r.size(), std::string());

  // The engine: judged on disk once per path.
  if (!judged_ || judged_->first != engine_path) {
    const auto verdict = DaemonIdentity::judge(engine_path, services_.bundlePath);
    judged_ = std::pair{engine_path, verdict};
    switch (verdict) {
      case DaemonIdentity::Engine::unknown:
        if (!engine_path.empty()) log_.error("could not check whether %{public}s still exists; not judging it", engine_path);
        break;
      case DaemonIdentity::Engine::moved:
        log_.error("the engine runs from %{public}s, a bundle that no longer exists: this app, moved to %{public}s",
                   engine_path, services_.bundlePath);
        break;
      case DaemonIdentity::Engine::anotherCopy:
        log_.error("another copy's engine is answering: %{public}s", engine_path);
        break;
      case DaemonIdentity::Engine::ours:
        break;
    }
  }
  engine_ = judged_->second;
  // The stored verdict is passed through rejudge on every read, so the text can change while the
  // path stays the same.
  switch (DaemonIdentity::rejudge(engine_path, services_.bundlePath, engine_)) {
    case DaemonIdentity::Engine::moved:
      foreign_ = "PELK DRIVE moved, so your drives need to reconnect from its new place.";
      break;
    case DaemonIdentity::Engine::anotherCopy:
      foreign_ = "Another copy of PELK DRIVE is connected to your drives, so this one can't show or change them.";
      break;
    default:
      foreign_.reset();
  }
  if (onEngine) onEngine(engine_);

  // Both figures are unsigned, so a kept amount above the resident one has to be caught: 5 GB
  // resident with 7 GB kept gives 0, not a number near 2^64. `automatic` below uses std::min for
  // the same reason.
  freeable_ = (kept > resident ? 0 : resident - kept) + os_bytes_;
  kept_offline_ = kept;
  summary_ = models::cacheSummaryLine(os_bytes_, resident, kept, kept_files);
  const uint64_t automatic = resident - std::min(kept, resident);
  // The picker moves only when the daemon reports another limit. If the limit is 10 GB and the
  // user has just picked 50, a refresh that still reports 10 leaves the 50 alone.
  if (limit != budget_bytes_) {
    budget_bytes_ = limit;
    budget_gb_ = double(roundedGB(limit));
  }
  // These two figures may be absent; the last cap, the range and the alert then keep their earlier
  // values.
  if (at + 16 <= r.size()) {
    const uint64_t cap = readWireU64(r, at);
    const uint64_t room_left = readWireU64(r, at + 8);
    last_cap_ = cap;
    // A known cap shows that the disk could be checked after all, which ends the note left by a
    // failed check.
    if (cap != models::kUnknownCap) limit_unchecked_ = false;
    range_ = models::CacheLimit::range(cap);
    // roundedGB never goes below 1, so a limit under 1 GB is passed as 0 here; 999,999,999 bytes
    // would otherwise read as 1 GB.
    limit_line_ = models::limitLine(limit >= 1'000'000'000 ? int64_t(budget_gb_) : 0, automatic, room_left);
    // Reset first, so an alert from an earlier read goes away once the offline files fit again.
    limit_alert_.reset();
    if (cap != models::kUnknownCap && cap < kept) {
      limit_alert_ = "Your offline files need more room than this device has right now. Free up space on this device, "
                     "or take some files off offline.";
    }
    picker_note_ = models::CacheLimit::pickerNote(cap, int64_t(budget_gb_), limit_unchecked_);
  }
  const size_t offset = at + 16;
  room_ = DiskRoom::read(r, offset);
  // The split is looked for only beside a room record, and both readers are given the same
  // starting offset.
  per_drive_ = room_ ? models::DriveSpace::readAll(r, offset) : std::nullopt;
  // The flag allows one log line per stretch of missing splits; a split that arrives arms it
  // again.
  if (per_drive_) {
    per_drive_missing_said_ = false;
  } else if (room_ && !per_drive_missing_said_) {
    // Without the room the engine serves no drive yet (it has just started, or waits on keys), so
    // there is no split to miss.
    per_drive_missing_said_ = true;
    log_.error("storage: the engine sent no per-drive split; the Storage page shows the fleet's one line");
  }
  if (room_) {
    const std::string disk = roomDiskName();
    // Replaces the line built from the cap. The limiting disk is named only when it differs from
    // the group container's disk.
    limit_line_ = DiskRoom::summaryLine(*room_, services_.volume,
                                        disk == services_.volume ? std::nullopt : std::optional(disk), automatic, limit,
                                        heldSaves());
    // With a room record the nearly-full note is dropped, and in a state other than normal so is
    // whatever note there was. Only the note about a failed check may take its place.
    if (picker_note_ == std::optional<std::string>(kNearlyFull) || room_->state != DiskRoom::State::normal) {
      picker_note_ = limit_unchecked_ ? std::optional<std::string>(kUncheckedNote) : std::nullopt;
    }
  }
  // notices_ carries over from read to read, so a state that lasts is not announced at each
  // refresh. The call comes before the signal, the notice after it, so the views already show the
  // new state when the notice is posted.
  const auto kind = models::diskRoomNotice(room_, notices_);
  emit changed();
  if (kind && room_ && (*kind == DiskRoom::State::savesLow || *kind == DiskRoom::State::savesPaused)) {
    if (auto line = DiskRoom::message(*room_, services_.volume, heldSaves())) announceRoom(*kind, *line);
  }
}

std::string CacheModel::roomDiskName() const {
  if (room_ && room_->limitPath) return models::diskDisplayName(room_->limitPath);
  return services_.volume;
}

void CacheModel::announceRoom(DiskRoom::State kind, const std::string& body) {
  std::string title;
  int code = 0;
  if (kind == DiskRoom::State::savesLow) {
    // The setting silences only the "almost out" notice; paused saves are announced regardless. A
    // missing callback counts as on.
    if (services_.lowOnRoomOn && !services_.lowOnRoomOn()) {
      log_.log("free space: not announced (turned off in Settings); the banner in the app still says it");
      return;
    }
    title = "Almost out of space";
    code = 2;
  } else if (kind == DiskRoom::State::savesPaused) {
    title = "Saves are paused";
    code = 3;
  } else {
    return;
  }
  if (services_.post) services_.post(code, title, body);
  log_.log("free space: told the user %{public}s", title);
}

// Builds the stops around the limit in force, in whole GB: 9000 MiB is 9,437,184,000 bytes, so 9.
// Until a limit has been read, the shown choice stands in.
std::vector<int64_t> CacheModel::limitStops() const {
  const int64_t x = budget_bytes_ != 0 ? roundedGB(budget_bytes_) : int64_t(budget_gb_);
  return models::CacheLimit::choices(last_cap_, x);
}

// Puts the picker back on the limit in force after a refused or abandoned change. Before a limit
// has been read there is nothing to go back to, and the choice stays. Set limit_unchecked_ before
// calling, since the note is built from it.
void CacheModel::syncBudgetPicker() {
  if (budget_bytes_ != 0) budget_gb_ = double(roundedGB(budget_bytes_));
  picker_note_ = models::CacheLimit::pickerNote(last_cap_, int64_t(budget_gb_), limit_unchecked_);
  emit changed();
}

void CacheModel::checkLimit(std::function<void(int64_t)> then, std::function<void()> stopped) {
  if (!services_.client) {
    syncBudgetPicker();
    if (stopped) stopped();
    return;
  }
  // The cast drops any fraction, so 2.7 asks for 2. The choice and the limit are copied here
  // because the job below runs off the GUI thread.
  const int64_t gb = int64_t(budget_gb_);
  const uint64_t budget = budget_bytes_;
  const auto client = services_.client;
  mounting::inBackground<models::CacheLimit::Decision>(
      this,
      [client, gb, budget] {
        const auto answer =
            models::CacheLimit::readCap(client->request(DaemonOp::largestCacheLimit, models::CacheLimit::capRequest(std::max<int64_t>(gb, 0))));
        return models::CacheLimit::decide(gb, budget, answer);
      },
      [this, then, stopped](models::CacheLimit::Decision decision) {
        if (!decision.apply) {
          limit_unchecked_ = decision.reason == models::CacheLimit::Decision::Reason::unchecked;
          syncBudgetPicker();
          log_.error("cache limit not applied: %{public}s", models::CacheLimit::reasonName(decision.reason));
          refresh();
          if (stopped) stopped();
          return;
        }
        limit_unchecked_ = false;
        // applyLimit compares the confirmed figure with this one. It may be lower than what was
        // asked: 80 GB with room for 40 is handed on as 40, and the picker follows.
        checked_gb_ = *decision.apply;
        budget_gb_ = double(*decision.apply);
        emit changed();
        if (then) then(*decision.apply);
      });
}

// Returns true only when the file was rewritten. A failed write replaces the summary; a missing
// config path returns false and leaves it alone.
bool CacheModel::writeBudget(int64_t mib) {
  if (!services_.configPath) return false;
  const auto failed = models::rewriteConfig(*services_.configPath, [mib](const std::vector<std::string>& lines) {
    return std::optional(models::budgetLines(lines, mib));
  });
  // rewriteConfig returns the reason for a failure, so an empty result is success.
  if (!failed) return true;
  summary_ = "Offline storage: the new limit could not be saved";
  log_.error("cache budget not written: %{public}s", *failed);
  emit changed();
  return false;
}

void CacheModel::applyLimit(Action action, int64_t gb, const spine::SafeguardAnswer& answer,
                            std::function<void()> done) {
  auto finished = [done] {
    if (done) done();
  };
  // The token is checked before anything is written or restarted.
  if (!spine::checkRestartToken(action, answer.token, answer.subject)) {
    syncBudgetPicker();
    return finished();
  }
  // checked_gb_ starts at 0 and gb must be positive, so a limit can't be applied before a check
  // has passed.
  if (gb <= 0 || gb != checked_gb_) {
    log_.error("cache limit not applied: %ld GB was confirmed but %ld GB was checked last", long(gb), long(checked_gb_));
    syncBudgetPicker();
    refresh();
    return finished();
  }
  // Decimal GB become whole MiB, rounded down: 50 GB is 50,000,000,000 / 1,048,576 = 47,683 MiB.
  // That is 49,999,249,408 bytes, which roundedGB shows as 50 again.
  const int64_t mib = int64_t((uint64_t(gb) * 1'000'000'000ull) / 1'048'576ull);
  if (!writeBudget(mib)) {
    syncBudgetPicker();
    return finished();
  }
  budget_gb_ = double(gb);
  emit changed();
  const auto restart = services_.restart;
  mounting::inBackground<desktop::ProcessOutcome>(
      this,
      [restart, action, answer] {
        return restart ? restart(action, answer) : desktop::ProcessOutcome{-1, "no service manager"};
      },
      [this, mib, finished](desktop::ProcessOutcome outcome) {
        // Counted back from the MiB written, not from gb, so the value equals what the daemon
        // reports once it has read the file.
        budget_bytes_ = uint64_t(mib) * 1'048'576ull;
        if (outcome.status == 0) {
          summary_ = "Offline storage: reconnecting with a " + models::gigabytesText(budget_gb_) + " cache limit";
        } else {
          // The daemon keeps its old limit until its agent next starts; saying it reconnects would be untrue.
          log_.error("kickstart %{public}s exited %d: %{public}s", std::string("com.omberlux.pelkos.daemon"),
                     outcome.status, outcome.text);
          summary_ = "Offline storage: the " + models::gigabytesText(budget_gb_) +
                     " cache limit is saved and applies when PELK DRIVE's helper next starts";
        }
        emit changed();
        // Leaves the restarted daemon two seconds before it is asked; that read then replaces the
        // summary set above.
        if (services_.after) services_.after(2000, [this] { refresh(); });
        finished();
      });
}

void CacheModel::clear(const std::optional<std::string>& drive, Action action, const spine::SafeguardAnswer& answer,
                       std::function<void()> done) {
  auto finished = [done] {
    if (done) done();
  };
  if (!spine::checkClearCacheToken(action, answer.token, answer.subject)) return finished();
  if (!services_.client || !services_.clientFor) return finished();
  // A fresh id for each clear lets a leftover timer or poll from an earlier one see that it is no
  // longer meant.
  const std::string id = QUuid::createUuid().toString().toStdString();
  clearing_ = id;
  if (services_.after) {
    services_.after(3000, [this, id] {
      // Timers aren't cancelled, so one that fires after the answer finds clearing_ empty and does
      // nothing.
      if (clearing_ != id) return;
      log_.log("clear: no answer after %{public}f s; the panel says it is still clearing", 3.0);
      note_ = "Still clearing the cache. A big clip takes a few minutes; what was cleared shows here when it's done.";
      emit changed();
      pollFreeing(id);
    });
  }
  // A clear can outlast the shared client's 30 s, so it gets a client with a 900 s limit.
  const auto client = services_.clientFor(900);
  mounting::inBackground<Result<Bytes, DaemonError>>(
      this, [client, drive] { return client->request(DaemonOp::clearCache, clearCacheRequest(drive)); },
      [this, id, finished](Result<Bytes, DaemonError> reply) {
        // Reset before the note is written, so a poll still in flight can't put its progress text
        // over the outcome.
        clearing_.reset();
        if (!reply.ok()) {
          const std::string why = reply.error().description();
          note_ = "Couldn't confirm the clear: " + why + ". The figures above show what is cached now.";
          log_.error("clear unanswered or refused: %{public}s", why);
          emit changed();
          refresh();
          return finished();
        }
        const CacheCleared cleared = decodeCacheCleared(*reply).value_or(emptyClearCacheAnswer);
        const auto kept = clearedLeftoverLines({cleared.kept.begin(), cleared.kept.end()});
        std::string out = "Freed " + gbFigure(cleared.freed) + " GB";
        if (!cleared.drives.empty()) out += " from " + naturalList(cleared.drives);
        if (!kept.empty()) {
          out += ". Kept ";
          for (size_t i = 0; i < kept.size(); ++i) out += (i ? ", " : "") + kept[i];
          out += ".";
        } else {
          out += ". Nothing had to be kept.";
        }
        note_ = out;
        emit changed();
        refresh();
        finished();
      });
}

// One turn of the progress loop: it asks for the figures and the amount freed, then books the next
// turn a second after the answer, so turns of one clear don't overlap.
void CacheModel::pollFreeing(std::string id) {
  if (clearing_ != id) return;
  refresh();
  const auto freeing = services_.freeing;
  mounting::inBackground<std::optional<Freeing>>(
      this, [freeing] { return freeing ? freeing() : std::nullopt; },
      [this, id](std::optional<Freeing> status) {
        // Checked again because the clear may have ended while the pool was asking.
        if (clearing_ != id) return;
        // With nothing freed yet, or no answer, the earlier note stays.
        if (status && status->freed > 0) {
          note_ = "Still clearing the cache: " + gbFigure(status->freed) +
                  " GB freed so far. The rest shows here when it's done.";
          emit changed();
        }
        if (services_.after) services_.after(1000, [this, id] { pollFreeing(id); });
      });
}

}  // namespace pelk::app::views
