/*
 * Drives an update from the check to the exchange of the app's copy, and puts the machine back
 * when any step fails. A found item goes to the offer; accepting it runs install(), prepareSwap()
 * and handOver() in turn, each continuing in the callback of the one before. Failures meet in
 * putBack(), which runs the finishing stages and notes the drives still owed. attempt_.phase says
 * how far a swap has come and so who must undo it, while preparing_ also covers takeOver(), which
 * leaves the phase alone. A marker in the defaults carries the story over to the next launch,
 * where start() reads it.
 */
#include "app/updates/update_controller.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <future>
#include <sstream>
#include <thread>
#include <QLocale>

#include "app/spine/mounting/mount_on_demand.h"
#include "app/updates/stage_runner.h"
#include "app/updates/update_offer.h"
#include "app/updates/update_offer_model.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::updates {
namespace {

// Fifteen minutes, the least time between two automatic questions to the feed.
constexpr int64_t kDueMs = 900'000;
constexpr const char* kUpdatePresentationKey = "pelkos.updatePresentation";
constexpr const char* kStockPresentation = "stock";

// Compares with the exact text checkForUpdates() sets, so the two must change together; otherwise
// cycleEnded() could leave "Checking..." standing when stage lines exist.
bool isChecking(const std::string& status) { return status == "Checking..."; }

// Whatever is stored under the marker's key, of any type.
std::optional<desktop::DefaultValue> storedMarker(const desktop::Defaults& defaults) {
  // The typed reads are tried in turn until one answers, so a value of an unexpected type still
  // counts as a marker being there. Whether it can be decoded is decided later by
  // SwapMarker::fromStored().
  if (auto dict = defaults.dictionaryValue(kSwapMarkerKey)) return *dict;
  if (auto text = defaults.textValue(kSwapMarkerKey)) return *text;
  if (auto n = defaults.int64Value(kSwapMarkerKey)) return *n;
  if (auto list = defaults.listValue(kSwapMarkerKey)) return *list;
  if (auto b = defaults.boolValue(kSwapMarkerKey)) return *b;
  if (auto d = defaults.doubleValue(kSwapMarkerKey)) return *d;
  return std::nullopt;
}

}  // namespace

UpdateController::UpdateController(UpdateControllerServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), log_(desktop::appLogger("update")) {
  if (!services_.clock) services_.clock = UpdateClock::live();
}

// Callbacks hold a weak pointer to this flag and test whether it has expired, so an answer that
// arrives after the controller is gone returns before touching any member.
UpdateController::~UpdateController() { *alive_ = false; }

QStringList UpdateController::stageLineTexts() const {
  QStringList out;
  for (const auto& line : stage_lines_) out << QString::fromStdString(line);
  return out;
}

void UpdateController::setStatus(const std::string& status) {
  status_ = status;
  log_.log("status: %{public}s", status_);
  emit changed();
}

void UpdateController::addStageLine(const std::string& line) {
  log_.log("%{public}s", line);
  stage_lines_.push_back(line);
  emit changed();
}

void UpdateController::start() {
  if (services_.source) {
    const auto last = services_.source->lastCheckMs();
    setStatus("Ready. Last checked: " +
              (last ? QLocale().toString(QDateTime::fromMSecsSinceEpoch(*last), QLocale::ShortFormat).toStdString()
                    : std::string("never")));
  } else {
    // A copy built without a feed (a developer's, a test's) has updates off by design: that is said,
    // but it is no failure, so it is not an error line at every launch.
    log_.log("the updater did not start: %{public}s", "no update feed is set for this copy");
    setStatus("Updates are off: no update feed is set for this copy");
  }
  // The order matters: noticeUngatedSwap() looks for the marker that reportSwapIfOneJustHappened()
  // removes. Run the other way round, each gated swap would look like one made outside the
  // updater. Both may also write over the status set above.
  noticeUngatedSwap();
  reportSwapIfOneJustHappened();
  checkIfDue("launch");
}

void UpdateController::checkIfDue(const std::string& reason) {
  auto* source = services_.source.get();
  if (!source) return log_.debug("update check (%{public}s): no update feed is set for this copy", reason);
  if (!source->automaticChecks()) return;
  // The later of two moments counts: the last question asked from here and the last check the
  // source knows of. If this asked 20 minutes ago and the source checked 10 minutes ago, 600000 ms
  // is under kDueMs and nothing is asked.
  std::optional<int64_t> latest = last_asked_;
  if (auto checked = source->lastCheckMs(); checked && (!latest || *checked > *latest)) latest = checked;
  // An update already on offer or being prepared needs no second answer, which would replace
  // check_ and found_ in the middle of the attempt.
  if (source->busy() || (services_.offer && services_.offer->offer()) || preparing_) return;
  const int64_t now = services_.clock->nowMs();
  if (latest && now - *latest < kDueMs) return;
  // Set before the answer comes, so a failed check also waits out the interval instead of being
  // repeated at the next call.
  last_asked_ = now;
  log_.log("asking the update feed: %{public}s", reason);
  person_asked_ = false;
  std::weak_ptr<bool> alive = alive_;
  source->check([this, alive](Result<FeedItem, UpdateError> got) {
    if (alive.expired()) return;
    if (got.ok()) {
      foundUpdate(*got, false);
    } else {
      cycleEnded(&got.error());
    }
  });
}

void UpdateController::checkForUpdates() {
  auto* source = services_.source.get();
  if (!source) {
    setStatus("Updates are off; see the log for why");
    return;
  }
  if (source->busy()) return;
  // Results of the previous check and its stage lines go first, because cycleEnded() builds its
  // summary from check_ and withholds it while stage lines stand under any status but
  // "Checking...".
  check_ = {};
  stage_lines_.clear();
  setStatus("Checking...");
  person_asked_ = true;
  std::weak_ptr<bool> alive = alive_;
  source->check([this, alive](Result<FeedItem, UpdateError> got) {
    if (alive.expired()) return;
    if (got.ok()) {
      foundUpdate(*got, true);
      return;
    }
    // A check the person asked for says why it failed on top; "nothing newer" is the status alone.
    if (got.error().code != kNothingNewer) updaterError(got.error());
    cycleEnded(&got.error());
  });
}

void UpdateController::foundUpdate(const FeedItem& item, bool personAsked) {
  if (services_.defaults && services_.defaults->textValue(kUpdatePresentationKey) == std::string(kStockPresentation)) {
    // Nothing writes the key; a person who set it by hand learns why the offer shows all the same.
    log_.log("%{public}s asks for the updater's own windows, which this build has none of; the offer shows the update",
             kUpdatePresentationKey);
  }
  update_waiting_ = true;
  // Remembers the version with no choice made yet; install() fills in the choice, and cycleEnded()
  // hands both to checkSummary().
  check_ = {item.version, std::nullopt};
  found_ = item;
  // availableLine() weighs the attempt, the stage lines and the present status, and may return
  // nothing; the status then stays, for instance while it tells of a swap.
  if (auto line = availableLine(item.version, attempt_, preparing_, !stage_lines_.empty(), isChecking(status_))) {
    setStatus(*line);
  }
  emit changed();
  if (!services_.offer) return;
  std::weak_ptr<bool> alive = alive_;
  // The accept callback keeps its own copy of the item, so a later check that replaces found_ does
  // not change what this offer installs.
  services_.offer->found(UpdateOffer::make(item.version, item.notes.empty() ? std::nullopt : std::optional(item.notes)),
                         personAsked, [this, alive, item] {
                           if (!alive.expired()) install(item);
                         });
}

// An error after the hand-over means the exchange will not come, so the put-back starts here,
// before the message is shown. In the other phases only the message is shown, and undoing is left
// to aborted() and cycleEnded().
void UpdateController::updaterError(const UpdateError& error) {
  if (attempt_.phase == SwapAttempt::Phase::handedOver) {
    attempt_ = {SwapAttempt::Phase::restoring, false, true};
    installerGaveUp("the installer stopped before the swap");
  }
  if (services_.showError) services_.showError("Update Error!", error.description);
}

// Closes one round with the updater, with or without an error. Nothing newer is an ordinary end
// and is not logged as an error. Without an error, update_waiting_ keeps its value.
void UpdateController::cycleEnded(const UpdateError* error) {
  std::string line = "the updater ended the update with no error";
  const UpdateError* relevant = error ? &mostRelevantUpdateError(*error) : nullptr;
  if (relevant) line = updateErrorSentence(relevant->code, relevant->description);
  std::optional<std::string> summary;
  // While a swap or its put-back is under way, the status belongs to that. answeredEarly counts
  // too, so that the end of a cycle already told about does not write over the put-back's
  // sentence; the switch below clears it in the idle and restoring phases, so it holds back one
  // ending only.
  const bool swapUnderWay = attempt_.phase != SwapAttempt::Phase::idle || attempt_.answeredEarly || preparing_;
  if (!swapUnderWay && (stage_lines_.empty() || isChecking(status_))) {
    // Worked out before check_ is reset on the next lines, since the summary is made from it.
    summary = checkSummary(check_, error, services_.version);
  }
  check_ = {};
  person_asked_ = false;
  if (error) {
    update_waiting_ = updateWaitingAfterError(relevant->code, update_waiting_);
    if (error->code != kNothingNewer) log_.error("update check: %{public}s", line);
  }
  if (summary) setStatus(*summary);
  // Comes after update_waiting_ is settled, because the offer is told whether a build is still
  // there to install.
  if (services_.offer) services_.offer->finish(update_waiting_);
  switch (attempt_.phase) {
    case SwapAttempt::Phase::idle:
    case SwapAttempt::Phase::restoring: attempt_.answeredEarly = false; break;
    case SwapAttempt::Phase::handedOver:
      attempt_ = {SwapAttempt::Phase::restoring, false, false};
      installerGaveUp(line);
      break;
    // The stages cannot be stopped from here. The attempt is only marked, and prepareSwap() reads
    // the mark when its last stage has reported.
    case SwapAttempt::Phase::preparing: attempt_ = {SwapAttempt::Phase::preparing, true, false}; break;
  }
  emit changed();
}

// Undoes according to how far the attempt came. After the hand-over the whole put-back runs; while
// preparing, the attempt is marked and the waiting installer cancelled, and the put-back follows
// when the stages end; when idle there is only the installer to cancel. A put-back already running
// is left to finish.
void UpdateController::aborted(const UpdateError& error) {
  const auto& relevant = mostRelevantUpdateError(error);
  const std::string sentence = updateErrorSentence(relevant.code, relevant.description);
  log_.error("update aborted: %{public}s", sentence);
  update_waiting_ = updateWaitingAfterError(relevant.code, update_waiting_);
  // With no attempt under way the status is left for cycleEnded(), which install() calls straight
  // after this.
  if (attempt_.phase != SwapAttempt::Phase::idle && !attempt_.answeredEarly) setStatus(sentence);
  switch (attempt_.phase) {
    case SwapAttempt::Phase::handedOver:
      attempt_.phase = SwapAttempt::Phase::restoring;
      installerGaveUp(sentence);
      break;
    case SwapAttempt::Phase::preparing: attempt_.gaveUpWhilePreparing = true; [[fallthrough]];
    case SwapAttempt::Phase::idle:
      // A build that was fetched and then refused leaves nothing staged behind.
      if (error.code != kNothingNewer && services_.world.restoreStage) {
        services_.world.restoreStage(SwapStage::cancelInstaller).run([](StageOutcome) {});
      }
      break;
    case SwapAttempt::Phase::restoring: break;
  }
  emit changed();
}

void UpdateController::install(const FeedItem& item) {
  auto* source = services_.source.get();
  if (!source) return;
  check_.choice = UpdateCheck::Choice::install;
  if (services_.offer) services_.offer->downloadStarted();
  // The expected size is set before staging begins, so the first bytes reported already have a
  // total to be measured against.
  if (services_.offer) services_.offer->setExpected(item.length);
  std::weak_ptr<bool> alive = alive_;
  const auto received = [this, alive](uint64_t bytes) {
    if (!alive.expired() && services_.offer) services_.offer->addReceived(bytes);
  };
  source->stage(item, received, [this, alive, version = item.version](Result<std::string, UpdateError> staged) {
    if (alive.expired()) return;
    if (!staged.ok()) {
      // These three run in this order: the message first, then the undoing and the new value of
      // update_waiting_, then the end of the cycle, which passes that value to the offer and
      // writes the summary.
      updaterError(staged.error());
      aborted(staged.error());
      cycleEnded(&staged.error());
      return;
    }
    prepareSwap(version, [this, alive, version, copy = *staged] {
      if (!alive.expired()) handOver(version, copy);
    });
  });
}

// Runs the stages one after another without blocking. The number of reports is the index of the
// next stage: with two reports, stages[2] runs, and when the count reaches the number of stages,
// done gets them all. On an early stop done still runs, with fewer reports than stages. If the
// controller goes away, done is not called.
void UpdateController::runSequence(std::vector<Stage> stages, bool stopOnAnyFailure, std::vector<StageReport> reports,
                                   std::function<void(std::vector<StageReport>)> done) {
  const size_t next = reports.size();
  if (next >= stages.size()) {
    done(std::move(reports));
    return;
  }
  const int64_t began = services_.clock->nowMs();
  // A copy, because the whole list is moved into the callback passed to this stage's run.
  auto stage = stages[next];
  std::weak_ptr<bool> alive = alive_;
  stage.run([this, alive, began, stages = std::move(stages), stopOnAnyFailure, reports = std::move(reports),
             done = std::move(done), name = stage.name](StageOutcome outcome) mutable {
    if (alive.expired()) return;
    StageReport report{name, std::move(outcome), services_.clock->nowMs() - began};
    addStageLine(report.line());
    reports.push_back(report);
    // A preparation stops at its first failure; a put-back only at a failed installer removal,
    // which would swap the copy under freshly started agents.
    const bool stop = !report.outcome.isOk() && (stopOnAnyFailure || report.stage == SwapStage::cancelInstaller);
    if (stop) {
      done(std::move(reports));
      return;
    }
    runSequence(std::move(stages), stopOnAnyFailure, std::move(reports), std::move(done));
  });
}

void UpdateController::prepareSwap(const std::string& version, std::function<void()> proceed) {
  // One attempt at a time: a second preparation would run its stages against those of a put-back
  // still going. The newly staged copy is dropped and proceed is not called.
  if (attempt_.phase != SwapAttempt::Phase::idle) {
    addStageLine("an Install arrived while the last attempt was still being put back; not preparing this one");
    if (services_.world.restoreStage) services_.world.restoreStage(SwapStage::cancelInstaller).run([](StageOutcome) {});
    return;
  }
  attempt_ = {SwapAttempt::Phase::preparing, false, false};
  // Stays true through the hand-over, and is cleared only once a put-back has ended. Until then
  // checkIfDue() asks nothing and takeOver() refuses.
  preparing_ = true;
  stage_lines_.clear();
  if (services_.world.forgetEjected) services_.world.forgetEjected();
  if (services_.offer) services_.offer->installStarted();
  addStageLine("preparing to swap in " + version);
  auto stages = services_.world.preparationStages ? services_.world.preparationStages() : std::vector<Stage>{};
  std::weak_ptr<bool> alive = alive_;
  runSequence(std::move(stages), true, {}, [this, alive, proceed = std::move(proceed)](std::vector<StageReport> reports) {
    if (alive.expired()) return;
    const auto verdict = SwapVerdict::judge(reports);
    addStageLine(verdict.logLine());
    setStatus(verdict.logLine());
    // Good stages are not enough: aborted() or cycleEnded() may have marked the attempt while they
    // ran. Such an attempt takes the put-back path with a headline of its own, since the verdict's
    // line would say it was ready.
    if (verdict.kind == SwapVerdict::Kind::ready && !attempt_.gaveUpWhilePreparing) {
      proceed();
      return;
    }
    attempt_.phase = SwapAttempt::Phase::restoring;
    std::string headline = verdict.logLine() + ".";
    if (verdict.kind == SwapVerdict::Kind::ready) {
      addStageLine("the updater gave up on this update while it was being prepared; not swapping");
      setStatus("The update stopped before it installed. Putting your drives back.");
      headline = "Update didn't install: it stopped while it was being prepared.";
    }
    putBack([this, alive, headline](std::vector<StageReport> restored) {
      if (alive.expired()) return;
      finishPutBack(headline, restored);
      // Changed only if still restoring, so that a phase set by something else during the put-back
      // is not wiped out.
      if (attempt_.phase == SwapAttempt::Phase::restoring) attempt_.phase = SwapAttempt::Phase::idle;
      attempt_.gaveUpWhilePreparing = false;
      preparing_ = false;
      if (services_.offer) services_.offer->finish(update_waiting_);
      emit changed();
    });
  });
}

void UpdateController::handOver(const std::string& version, const std::string& staged) {
  // Set before anything is written, since from here on a failure is undone by installerGaveUp(),
  // and atTerminate() must leave the staged build where it is.
  attempt_.phase = SwapAttempt::Phase::handedOver;
  SwapMarker marker;
  marker.from = services_.version;
  marker.fromBuild = services_.build;
  marker.to = version;
  std::map<std::string, std::string> ejected;
  if (services_.world.ejected) {
    // Keyed by drive, so a drive listed twice is recorded once, with the share of its last entry.
    for (const auto& d : services_.world.ejected()) ejected[d.driveID] = d.share;
  }
  // The drives come back at the next launch whatever their own moments say: each ejected one is
  // marked to mount once, as a new drive is; the marks go again if the exchange does not happen.
  if (services_.defaults) {
    for (const auto& [id, share] : ejected) {
      // Remembers only the marks that were really written, which are the ones installerGaveUp()
      // takes away again.
      if (services_.defaults->set(mounting::MountOnDemand::nowKey(id), true).ok()) mount_once_.push_back(id);
    }
  }
  marker.ejected = std::move(ejected);
  if (services_.defaults) {
    // Written durably (the defaults replace their file through a flushed rename) before the
    // exchange, so the build that starts next finds it whatever happens to this process.
    if (auto wrote = services_.defaults->set(kSwapMarkerKey, marker.stored()); !wrote.ok()) {
      log_.error("the swap marker was not written: %{public}s", wrote.error().text);
    }
  }
  addStageLine("handing the checked copy over for the exchange; this process does not return");
  if (!services_.world.handOver) return;
  std::weak_ptr<bool> alive = alive_;
  services_.world.handOver(staged, [this, alive](std::string refused) {
    // A refusal can come after another path has noticed the failure and begun the put-back. The
    // phase is then no longer handedOver, and a second put-back must not start beside the first.
    if (alive.expired() || attempt_.phase != SwapAttempt::Phase::handedOver) return;
    // The exchange did not happen: this copy stays, so the build is still waiting and the drives
    // come back here.
    log_.error("the exchange did not happen: %{public}s", refused);
    attempt_ = {SwapAttempt::Phase::restoring, false, false};
    installerGaveUp(refused);
    check_ = {};
    if (services_.offer) services_.offer->finish(update_waiting_);
    emit changed();
  });
}

// Undoes a hand-over that came to nothing. Callers set the phase to restoring first; the end of
// the put-back returns only that phase to idle, and prepareSwap() turns away new attempts until it
// does. The marker goes before the stages run, so that quitting during them does not make the next
// launch report a swap.
void UpdateController::installerGaveUp(const std::string& reason) {
  if (services_.defaults) {
    (void)services_.defaults->remove(kSwapMarkerKey);
    // This process mounts them again itself.
    for (const auto& id : mount_once_) (void)services_.defaults->remove(mounting::MountOnDemand::nowKey(id));
  }
  mount_once_.clear();
  addStageLine("the exchange gave up after the hand-over (" + reason + "); putting it back");
  std::weak_ptr<bool> alive = alive_;
  putBack([this, alive, reason](std::vector<StageReport> reports) {
    if (alive.expired()) return;
    // answeredEarly stays: the end of the updater's cycle that follows must not say it again.
    if (attempt_.phase == SwapAttempt::Phase::restoring) attempt_.phase = SwapAttempt::Phase::idle;
    preparing_ = false;
    finishPutBack("Update didn't install (" + reason + ").", reports);
  });
}

void UpdateController::putBack(std::function<void(std::vector<StageReport>)> done) {
  addStageLine("aborted, putting it back");
  std::vector<Stage> stages;
  for (auto s : kFinishingStages) {
    if (services_.world.restoreStage) {
      stages.push_back(services_.world.restoreStage(s));
    } else {
      // With no stages supplied, each one reports success, so the summary still gets a report for
      // every finishing stage.
      stages.push_back({s, [](std::function<void(StageOutcome)> d) { d(StageOutcome::ok("nothing to do")); }});
    }
  }
  std::weak_ptr<bool> alive = alive_;
  // Passing false lets the sequence go on past a failed stage, so that one failure does not keep
  // the later ones from restoring what they can. A failed cancelInstaller still ends it, which is
  // the stuck case below.
  runSequence(std::move(stages), false, {}, [this, alive, done = std::move(done)](std::vector<StageReport> reports) {
    if (alive.expired()) return;
    const bool stuck = std::any_of(reports.begin(), reports.end(), [](const StageReport& r) {
      return r.stage == SwapStage::cancelInstaller && !r.outcome.isOk();
    });
    // The owed drives are read before forgetEjected() is called. In the stuck case the list stays
    // empty, so nobody waits for drives that are being left ejected on purpose.
    owed_.clear();
    if (stuck) {
      addStageLine("put back: STOPPED -- the drives stay ejected and the agents stopped, because the installer "
                   "still waiting would swap the bundle under them at the next quit");
    } else if (services_.world.owed) {
      owed_ = services_.world.owed();
    }
    if (services_.world.forgetEjected) services_.world.forgetEjected();
    done(std::move(reports));
  });
}

void UpdateController::finishPutBack(const std::string& headline, const std::vector<StageReport>& reports) {
  auto owed = std::move(owed_);
  owed_.clear();
  std::vector<std::string> names;
  for (const auto& d : owed) names.push_back(d.share);
  const std::string said = swapSummary(headline, reports, {kFinishingStages.begin(), kFinishingStages.end()}, names);
  // The status must be set before the watch starts: watchOwedDrives() goes on only while the
  // status is still this exact text.
  setStatus(said);
  if (!owed.empty()) watchOwedDrives(std::move(owed), said, headline, reports);
}

// Looks every two seconds until all owed drives are mounted, then writes the summary again without
// their names. With two drives owed and one back, the status still names both. Any other status
// text ends the watch, so an old put-back cannot write over newer news. The sleep has this
// controller as its context and ends with it.
void UpdateController::watchOwedDrives(std::vector<EjectedDrive> owed, std::string said, std::string headline,
                                       std::vector<StageReport> reports) {
  if (status_ != said) return;
  const bool allBack = services_.world.mounted && std::all_of(owed.begin(), owed.end(), [this](const EjectedDrive& d) {
                         return services_.world.mounted(d.driveID);
                       });
  if (allBack) {
    setStatus(swapSummary(headline, reports, {kFinishingStages.begin(), kFinishingStages.end()}, {}));
    return;
  }
  services_.clock->sleep(this, 2'000, newWaitToken(),
                         [this, owed = std::move(owed), said = std::move(said), headline = std::move(headline),
                          reports = std::move(reports)]() mutable {
                           watchOwedDrives(std::move(owed), std::move(said), std::move(headline), std::move(reports));
                         });
}

// Runs the same stages as an update, but with no new copy and no marker. The outcome goes to
// takeover_note_ and not to the status. attempt_ stays idle throughout, so preparing_ is the one
// sign that the agents are being moved.
void UpdateController::takeOver(const spine::SafeguardAnswer& answer) {
  if (!services_.checkTakeOver || !services_.checkTakeOver(answer)) return;
  if (preparing_) {
    takeover_note_ = "An update is under way. Try again when it's done.";
    emit changed();
    return;
  }
  preparing_ = true;
  // Drives ejected in an earlier attempt must not be counted as this one's.
  if (services_.world.forgetEjected) services_.world.forgetEjected();
  takeover_note_ = "Switching your drives to this copy\u2026";
  emit changed();
  addStageLine("handing the agents to " + services_.copy);
  std::weak_ptr<bool> alive = alive_;
  const auto finish = [this, alive](SwapVerdict verdict, std::vector<StageReport> finishing) {
    if (alive.expired()) return;
    takeover_note_ = swapOutcomeSentence(verdict, finishing);
    preparing_ = false;
    emit changed();
  };
  if (!services_.world.restoreStage) {
    finish({SwapVerdict::Kind::stageFailed, SwapStage::cancelInstaller, "the swap has no stages"}, {});
    return;
  }
  // The gate alone first (a failed one stops everything before anything is changed), then the
  // preparation, then the finishing stages whatever it came to.
  const auto named = [](Stage stage) { return NamedStage{stage.name, std::move(stage.run)}; };
  // Left empty when no preparation stages are supplied; the gate and the finishing stages are
  // still passed on.
  std::vector<NamedStage> preparation;
  if (services_.world.preparationStages) {
    for (auto& stage : services_.world.preparationStages()) preparation.push_back(named(std::move(stage)));
  }
  // putBack() serves as the finishing part, so the owed list and the stuck case are handled as
  // after a failed update. The clock's milliseconds are multiplied up to nanoseconds: 5 ms becomes
  // 5000000, and present-day times, about 1.8e18, still fit in 64 bits.
  runStages(
      named(services_.world.restoreStage(SwapStage::cancelInstaller)), std::move(preparation),
      [this, alive](std::function<void(std::vector<StageReport>)> done) {
        if (!alive.expired()) putBack(std::move(done));
      },
      [clock = services_.clock] { return clock->nowMs() * 1'000'000; },
      [this, alive](const std::string& line) {
        if (!alive.expired()) addStageLine(line);
      },
      [finish](StagesRun run) { finish(std::move(run.verdict), std::move(run.finishing)); });
}

// Blocks the caller for at most waitMs while a staged build that was not handed over is removed,
// so that it is not put in place once the app has quit. After a hand-over the staged build is
// wanted, and nothing is removed.
void UpdateController::atTerminate(int64_t waitMs) {
  if (attempt_.phase == SwapAttempt::Phase::handedOver || !services_.world.removeWaitingInstaller) return;
  // The removal runs on a thread of its own that may outlive this call: the promise it answers is
  // shared, so a late answer lands in it harmlessly while the process ends.
  auto answer = std::make_shared<std::promise<StageOutcome>>();
  auto outcome = answer->get_future();
  // The thread gets copies of the promise and the function and nothing of this controller, which
  // may be gone before it ends. An exception leaving a thread would end the process, so it goes
  // into the promise and counts as an answer. The future of std::async would not do here, since
  // its destructor waits for the task.
  std::thread([answer, remove = services_.world.removeWaitingInstaller] {
    try {
      answer->set_value(remove());
    } catch (...) {
      answer->set_exception(std::current_exception());
    }
  }).detach();
  if (outcome.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) {
    log_.error("removing the waiting staged build did not finish in %{public}s s; if one was waiting, it may still be "
               "put in place after this app quits",
               (std::ostringstream() << double(waitMs) / 1000.0).str());
  }
}

void UpdateController::noticeUngatedSwap() {
  if (!services_.defaults) return;
  // The old value is read before the present build replaces it. Writing at once means a change of
  // build is noticed at one launch only.
  const auto last = services_.defaults->textValue(kLastLaunchedBuildKey);
  (void)services_.defaults->set(kLastLaunchedBuildKey, services_.build);
  // Anything stored there, even a value that will not read as a marker, is the marker's to tell.
  const bool marker = storedMarker(*services_.defaults).has_value();
  // With "41" stored, build "42" running and no marker, the swap had no gate and the agents are
  // restarted. A first launch has nothing stored, and an unknown build on either side cannot be
  // compared, so both are passed over.
  if (!last || *last == "unknown" || services_.build == "unknown" || *last == services_.build || marker) return;
  addStageLine("this build (" + services_.build + ") replaced build " + *last +
               " with no gate: it was put in place outside the updater's swap when this app last ended. Restarting "
               "both agents from this bundle");
  if (services_.world.restartAgentsUngated) services_.world.restartAgentsUngated();
}

// Tells how the last hand-over ended by comparing the build in the marker with the one running.
// The marker is removed before it is decoded, so even an unreadable one is reported once and not
// at every launch.
void UpdateController::reportSwapIfOneJustHappened() {
  if (!services_.defaults) return;
  const auto stored = storedMarker(*services_.defaults);
  if (!stored) return;
  (void)services_.defaults->remove(kSwapMarkerKey);
  const auto marker = SwapMarker::fromStored(*stored);
  if (!marker) {
    addStageLine("relaunched after a swap, but its marker did not read back; the remount is NOT checked");
    return;
  }
  const std::string& B = services_.build;
  const std::string& V = services_.version;
  const std::string T = marker->to.value_or("a new version");
  std::string leadIn, line;
  // The unknown case comes first, since two builds both called "unknown" would compare equal and
  // pass for a failed exchange. After that, a marker from build 41 read by build 41 means the old
  // copy still runs; read by build 42 it means the swap happened, forward or back to the previous
  // version.
  if (!marker->fromBuild || *marker->fromBuild == "unknown" || B == "unknown") {
    leadIn = "Relaunched after an update to " + T + "; now " + V;
    line = "relaunched after a swap from " + marker->from +
           ", but the builds cannot be compared, so whether the update installed is not known";
  } else if (*marker->fromBuild == B) {
    leadIn = "The update to " + T + " did not install; still " + V;
    line = "relaunched as the same build that handed over (" + marker->from + " build " + B +
           "): the exchange failed after this build quit, and the old copy is what runs";
  } else if (marker->previous) {
    leadIn = "Back on " + V;
    line = "relaunched after a swap: " + marker->from + " -> " + V + " (the previous version)";
  } else {
    leadIn = "Updated to " + V;
    line = "relaunched after a swap: " + marker->from + " -> " + V;
  }
  addStageLine(line);
  // A missing list differs from an empty one: empty says that no drives were ejected, missing says
  // that nobody recorded them.
  if (!marker->ejected) {
    addStageLine("the build swapped out did not record which drives it ejected; checking this build's own drive list "
                 "instead, which cannot see a drive it lost");
  }
  // Without a remount check the lead-in is the whole status. With one, the status waits for its
  // answer, which is given the lead-in to build on.
  if (!services_.world.checkRemount) {
    setStatus(leadIn);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  services_.world.checkRemount(*marker, leadIn, [this, alive](std::string status) {
    if (!alive.expired()) setStatus(status);
  });
}

}  // namespace pelk::app::updates
