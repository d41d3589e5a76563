#include "app/models/trash_model.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <limits>

#include "app/account/gateway_dispatch.h"
#include "app/spine/daemon/host_stamp.h"
#include "app/spine/daemon/daemon_error.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/free_up_space.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::app::models {
namespace {

constexpr size_t kStatsLength = 40;
constexpr size_t kStatsTotalAt = 16;

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

QFuture<void> finished() {
  QPromise<void> done;
  done.start();
  done.finish();
  return done.future();
}

// Runs `ask` on a worker and hands its answer to `then` on the GUI thread, with the model or, when
// it went meanwhile, none; the task ends after `then`.
template <class Answer>
QFuture<void> offTheGuiThread(QPointer<TrashModel> self, std::function<Answer()> ask,
                              std::function<void(TrashModel*, const Answer&)> then) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  account::runOnWorker([self, promise, ask = std::move(ask), then = std::move(then)] {
    auto answer = std::make_shared<Answer>(ask());
    account::postTo(QCoreApplication::instance(), [self, promise, answer, then] {
      then(self.data(), *answer);
      promise->finish();
    });
  });
  return future;
}

using Reply = Result<Bytes, DaemonError>;

// What the daemon answers a drive's request while it serves no drive at all (a fresh home before
// its first drive is made): there is no Trash yet, and nothing failed.
constexpr const char* kNoDrive = "no such drive on this daemon";

bool servesNoDrive(const Reply& reply) {
  return !reply.ok() && reply.error().kind == DaemonError::daemonError &&
         withoutFailureStamp(reply.error().text) == kNoDrive;
}

// How the daemon refuses a drive whose index is still being built from the drive's heads (it joined
// this computer empty): its Trash is not there yet, and nothing failed; it is served in a moment.
constexpr const char* kBuildingIndexEnd = "and it is not served until that completes";

bool buildsItsIndex(const Reply& reply) {
  return !reply.ok() && reply.error().kind == DaemonError::daemonError &&
         withoutFailureStamp(reply.error().text).ends_with(kBuildingIndexEnd);
}

}  // namespace

Bytes trashListRequest() {
  Bytes out;
  wire::put_u64(out, TrashModel::kListLimit);
  wire::put_text(out, "/");
  return out;
}

TrashLoad askForTrash(const DaemonRequesting& client) {
  TrashLoad load;
  load.list = client.request(DaemonOp::trashList, trashListRequest());
  load.stats = client.request(DaemonOp::trashStats, {});
  load.refused = client.request(DaemonOp::refusedPublications, {});
  return load;
}

std::string restoredPlaceText(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (folder.empty() || folder == "/") return "the top of the drive";
  return folder;
}

bool isWriteProbe(const std::string& path) {
  const std::string name = lastComponent(path);
  return name == ".install-check" || name.starts_with(".eject-probe-");
}

TrashModel::Client TrashModel::unowned(const DaemonRequesting* client) {
  if (!client) return nullptr;
  return Client(Client(), client);
}

TrashModel::TrashModel(Client client, GuiWaits waits, Stamp stamp, QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      waits_(std::move(waits)),
      stamp_(stamp ? std::move(stamp) : Stamp(hostStamp)),
      log_(desktop::appLogger("host")),
      loopWait_(waits_()) {}

TrashModel::~TrashModel() = default;

QFuture<void> TrashModel::reload() { return load(nullptr); }

QFuture<void> TrashModel::load(std::function<void()> applied) {
  if (!client_) {
    setNote(kTrashUnavailable);
    ++failedAttempts_;
    log_.error("trash unavailable: no app group container");
    if (applied) applied();
    return finished();
  }
  Client client = client_;
  const uint64_t asked = ++loadsAsked_;
  return offTheGuiThread<TrashLoad>(
      QPointer<TrashModel>(this), [client] { return askForTrash(*client); },
      [applied, asked](TrashModel* model, const TrashLoad& answers) {
        if (model && asked > model->loadsApplied_) {
          model->loadsApplied_ = asked;
          model->apply(answers);
        }
        if (applied) applied();
      });
}

void TrashModel::apply(const TrashLoad& answers) {
  // The drive can begin building its index between the three requests (the walk starts when the
  // sign-in's credential lands), so a list answered and a total refused as building mean the same
  // as the list refused so.
  const Reply* building = nullptr;
  for (const Reply* r : {&answers.list, &answers.stats, &answers.refused})
    if (!building && buildsItsIndex(*r)) building = r;
  building_ = building != nullptr;
  if (building_) {
    // What the page shows stays as it was until the drive is served; the loop asks again soon.
    failedAttempts_ = 0;
    log_.log("trash not shown yet: %{public}s", withoutFailureStamp(building->error().text));
    return;
  }
  if (servesNoDrive(answers.list)) {
    setRows({});
    setNote(kNothingDeleted);
    setInTrash(std::nullopt);
    setRefused({});
    failedAttempts_ = 0;
    log_.debug("no drive is served yet, so nothing is in the Trash");
    return;
  }
  applyList(answers.list);
  applyStats(answers.stats);
  applyRefused(answers.refused);
}

void TrashModel::listFailed() {
  setRows({});
  setNote(kTrashUnavailable);
  ++failedAttempts_;
}

void TrashModel::applyList(const Reply& reply) {
  if (!reply.ok()) {
    listFailed();
    log_.error("trash request failed: %{public}s", reply.error().description());
    return;
  }
  auto decoded = decodeTrashList(*reply);
  if (!decoded) {
    listFailed();
    log_.error("trash reply did not decode (%ld bytes)", static_cast<int64_t>(reply->size()));
    return;
  }
  failedAttempts_ = 0;
  if (window_ != decoded->retentionSeconds) {
    window_ = decoded->retentionSeconds;
    emit windowChanged();
  }
  if (more_ != decoded->more) {
    more_ = decoded->more;
    emit moreChanged();
  }
  std::vector<Retained> items = std::move(decoded->items);
  std::stable_sort(items.begin(), items.end(),
                   [](const Retained& a, const Retained& b) { return a.deletedAt > b.deletedAt; });
  const size_t before = items.size();
  std::erase_if(items, [](const Retained& r) { return isWriteProbe(r.path); });
  if (items.size() != before) {
    log_.log("hid %ld of our own write-probe artifact(s) from Trash; they are still retained and `pelkos-dev trash "
             "ls` lists them",
             static_cast<int64_t>(before - items.size()));
  }
  const bool empty = items.empty();
  setRows(std::move(items));
  setNote(empty ? kNothingDeleted : "");
}

void TrashModel::applyStats(const Reply& reply) {
  if (!reply.ok()) {
    setInTrash(std::nullopt);
    log_.error("trash stats failed; the Trash total is not shown: %{public}s", reply.error().description());
    return;
  }
  if (reply->size() != kStatsLength) {
    setInTrash(std::nullopt);
    log_.error("trash stats reply did not decode (%ld bytes); the Trash total is not shown",
               static_cast<int64_t>(reply->size()));
    return;
  }
  setInTrash(readWireU64(*reply, kStatsTotalAt));
}

void TrashModel::applyRefused(const Reply& reply) {
  if (buildsItsIndex(reply)) {
    // A recheck that met the drive building its index: what is shown stays, nothing failed.
    log_.log("refused publications not read yet: %{public}s", withoutFailureStamp(reply.error().text));
    return;
  }
  if (!reply.ok()) {
    setRefused({});
    log_.error("refused publications unavailable, so a refused restore is not shown: %{public}s",
               reply.error().description());
    return;
  }
  auto decoded = decodeRefusedPublications(*reply);
  if (!decoded) {
    setRefused({});
    log_.error("refused-publications reply did not decode (%ld bytes); a refused restore is not shown",
               static_cast<int64_t>(reply->size()));
    return;
  }
  std::vector<std::string> sentences;
  for (const RefusedPublication& r : *decoded) {
    if (r.reason != "trash_restore" || !r.path.starts_with("/")) continue;
    sentences.push_back("Couldn't restore " + lastComponent(r.path) +
                        " for everyone: only an Owner, an Admin or the person who deleted it can. It's back on this "
                        "device only, and nothing on the drive was touched. Ask one of them to restore it.");
  }
  setRefused(std::move(sentences));
}

std::chrono::milliseconds TrashModel::pause() const {
  if (building_) return kBuildingPace;
  if (failedAttempts_ <= 0) return kPace;
  const int64_t seconds = failedAttempts_ >= 5 ? 30 : std::min<int64_t>(int64_t{1} << failedAttempts_, 30);
  return std::chrono::seconds(seconds);
}

void TrashModel::start() {
  if (polling_) return;
  polling_ = true;
  loopOnce();
}

void TrashModel::stop() {
  polling_ = false;
  loopWait_->cancel();
}

void TrashModel::loopOnce() {
  if (!polling_) return;
  QPointer<TrashModel> self(this);
  load([self] {
    if (!self || !self->polling_) return;
    self->loopWait_->start(self->pause(), [self] {
      if (self) self->loopOnce();
    });
  });
}

uint64_t TrashModel::shownTotal() const {
  // The drive's figure is what retention holds for everything it keeps: the replaced versions of
  // files too, and a fixed charge for each retained item, so one deleted 7-byte note read "4 KB".
  // While every item is listed, the items' own sizes say what the Trash holds; past the list
  // only the drive's figure covers them all.
  if (more_ || !inTrash_) return inTrash_.value_or(0);
  uint64_t total = 0;
  for (const Retained& row : rows_) {
    total = row.size > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max()
                                                                     : total + row.size;
  }
  return total;
}

std::string TrashModel::summary() const {
  if (rows_.empty()) return {};
  std::string line = std::to_string(rows_.size()) + (more_ ? "+" : "") + " item" + (rows_.size() == 1 ? "" : "s");
  // The byte-count formatter takes a signed count; a total past it reads as its largest value.
  constexpr uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (inTrash_) line += " \u00b7 " + byteCountText(std::min(shownTotal(), largest)) + " in Trash";
  if (window_ >= 86'400) line += " \u00b7 " + std::to_string(window_ / 86'400) + "-day window";
  return line;
}

QFuture<void> TrashModel::restore(const Retained& row) {
  if (!client_) return finished();
  restoring_.insert(row.fileID);
  emit restoringChanged();
  Client client = client_;
  Bytes body = idAndLabelRequest(row.fileID, stamp_());
  return offTheGuiThread<Reply>(
      QPointer<TrashModel>(this), [client, body] { return client->request(DaemonOp::trashRestore, body); },
      [row](TrashModel* model, const Reply& reply) {
        if (model) model->landRestore(row, reply);
      });
}

void TrashModel::landRestore(const Retained& row, const Reply& reply) {
  restoring_.erase(row.fileID);
  emit restoringChanged();
  const std::string name = lastComponent(row.path);
  if (!reply.ok()) {
    landed_ = name + " didn\u2019t come back. Nothing was changed; try Restore again. (" + reply.error().description() +
              ")";
    log_.error("restore of item %llu failed: %{public}s", row.fileID, reply.error().description());
  } else if (auto path = decodeTrashRestored(*reply); !path) {
    landed_ = "PELK DRIVE couldn\u2019t confirm where " + name + " went. Check the drive before you try again. (" +
              std::to_string(reply->size()) + " bytes did not decode)";
    log_.error("restore reply did not decode (%ld bytes)", static_cast<int64_t>(reply->size()));
    emit landedChanged();
    return;
  } else {
    if (*path == row.path) {
      landed_ = name + " is back in " + restoredPlaceText(*path) + ".";
    } else {
      landed_ = row.path + " was taken, so " + name + " came back as " + *path + ".";
    }
    log_.log("restored item %llu to %{public}s", row.fileID, *path);
  }
  emit landedChanged();
  reload();
  recheckRefused();
}

void TrashModel::recheckRefused() {
  std::erase_if(rechecks_, [](const std::unique_ptr<GuiWait>& w) { return !w->waiting(); });
  rechecks_.push_back(waits_());
  QPointer<TrashModel> self(this);
  rechecks_.back()->start(kRecheck, [self] {
    if (!self || !self->client_) return;
    Client client = self->client_;
    offTheGuiThread<Reply>(
        self, [client] { return client->request(DaemonOp::refusedPublications, {}); },
        [](TrashModel* model, const Reply& reply) {
          if (model) model->applyRefused(reply);
        });
  });
}

void TrashModel::setRows(std::vector<Retained> rows) {
  if (rows == rows_) return;
  rows_ = std::move(rows);
  emit rowsChanged();
}

void TrashModel::setNote(const std::string& note) {
  if (note == note_) return;
  note_ = note;
  emit noteChanged();
}

void TrashModel::setInTrash(std::optional<uint64_t> total) {
  if (total == inTrash_) return;
  inTrash_ = total;
  emit inTrashChanged();
}

void TrashModel::setRefused(std::vector<std::string> refused) {
  if (refused == refused_) return;
  refused_ = std::move(refused);
  emit refusedChanged();
}

}  // namespace pelk::app::models
