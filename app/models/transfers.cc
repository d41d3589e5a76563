/*
 * Each poll is a round trip between two threads: start() hands copies of what it needs to a
 * worker, askForTransfers gathers the answers there, and apply() spreads them over the model back
 * on the GUI thread. asking_ marks the poll in flight, and askingFuture_ is what overlapping
 * callers share. The three replies fail independently, and each applier decides whether a failure
 * empties its list or leaves it standing. publish() replaces rows and note together and logs its
 * reason only when the note changes.
 */
#include "app/models/transfers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include "app/account/gateway_dispatch.h"
#include "app/models/landings_board.h"

#ifndef PELK_DOWNLOAD_SITE
#define PELK_DOWNLOAD_SITE "pelkdrive.example"
#endif

namespace pelk::app::models {

std::string noContainerNote() {
  return std::string("PELK DRIVE can't reach its own files, so transfers can't be shown. Install PELK DRIVE again "
                     "from ") +
         PELK_DOWNLOAD_SITE + ". Your files weren't touched.";
}

// Blocks for three requests and a file read, so it belongs on a worker. A failed request stays in
// its own Result and the next one is still made.
TransfersPoll askForTransfers(const DaemonRequesting& client, const std::optional<std::string>& landings) {
  TransfersPoll poll;
  poll.transfers = client.request(DaemonOp::transfers, kTransfersWithReasons);
  if (landings) poll.landings = readLandings(*landings);
  poll.uploads = client.request(DaemonOp::uploads, {});
  poll.openElsewhere = client.request(DaemonOp::openElsewhere, {});
  return poll;
}

Transfers::Clock Transfers::Clock::live() { return Clock{platform::monotonic_nanos, platform::wall_millis}; }

Transfers::Transfers(const DaemonRequesting* client, std::optional<std::string> landings, Clock clock, QObject* parent)
    : QObject(parent),
      client_(client),
      landings_(std::move(landings)),
      clock_(std::move(clock)),
      log_(desktop::appLogger("host")) {
  // Qt's default coarse timer may be off by 5%, which is 250 ms on this interval.
  ticker_.setTimerType(Qt::PreciseTimer);
  ticker_.setInterval(kTick);
  connect(&ticker_, &QTimer::timeout, this, [this] { start(); });
}

Transfers::~Transfers() = default;

void Transfers::watch() {
  // QTimer first fires a whole interval after it starts, so without this call the list would wait
  // five seconds.
  start();
  ticker_.start();
}

void Transfers::stopWatching() { ticker_.stop(); }

QFuture<void> Transfers::start() {
  if (!client_) {
    publish({}, noContainerNote(), std::string("no app group container"));
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
  }
  if (asking_) return askingFuture_;
  asking_ = std::make_shared<QPromise<void>>();
  asking_->start();
  askingFuture_ = asking_->future();

  // The worker gets copies and reads no member of the model, which can be destroyed meanwhile; the
  // QPointer is tested only on the GUI thread.
  QPointer<Transfers> self(this);
  std::shared_ptr<QPromise<void>> promise = asking_;
  const DaemonRequesting* client = client_;
  std::optional<std::string> landings = landings_;
  account::runOnWorker([self, promise, client, landings] {
    auto result = std::make_shared<TransfersPoll>(askForTransfers(*client, landings));
    account::postTo(QCoreApplication::instance(), [self, promise, result] {
      // Applied before the promise finishes, so whoever waits on the future finds the new state.
      // The promise finishes even when the model is gone.
      if (self) self->apply(*result);
      promise->finish();
    });
  });
  return askingFuture_;
}

void Transfers::apply(const TransfersPoll& result) {
  // Cleared before any signal goes out: a slot that calls start() then begins a new poll instead
  // of getting the one being applied.
  asking_.reset();
  applyTransfers(result.transfers, result.landings);
  applyUploads(result.uploads);
  applyOpenElsewhere(result.openElsewhere);
}

void Transfers::applyTransfers(const Result<Bytes, DaemonError>& reply, const std::vector<LandingLine>& landings) {
  // The board is read whether or not the daemon answered, and a landing waiting for room matters
  // most when it does not.
  if (onRows_ && landings_) onRows_(landings);
  const int64_t now = clock_.monotonic();
  if (!reply.ok()) {
    setAnswered(false);
    const std::string reason = "transfers request failed: " + reply.error().description();
    if (reply.error().kind == DaemonError::notConnected) {
      std::vector<Transfer> alone;
      for (const LandingLine& line : landings) alone.push_back(landingRow(line));
      publish(std::move(alone), kNotConnected, reason);
    } else {
      keepLastList(reason);
    }
    return;
  }
  auto decoded = decodeTransfers(*reply);
  if (!decoded) {
    setAnswered(false);
    keepLastList("transfers reply did not decode (" + std::to_string(reply->size()) + " bytes)");
    return;
  }
  // Only a reply that decoded moves this time, so the age keepLastList logs grows across failed
  // polls.
  heardNanos_ = now;
  std::vector<Transfer> rows = mergedRows(std::move(*decoded), landings);
  setAnswered(true);
  samples_ = measureRows(rows, samples_, now, sessionEnded_);
  double total = 0;
  bool measured = false;
  for (const Transfer& row : rows) {
    // Rows without a rate add nothing: 1000, none and 250 bytes per second make 1250. When no row
    // has one, the previous lastRate_ stands.
    if (row.bytesPerSecond && *row.bytesPerSecond > 0) {
      total += *row.bytesPerSecond;
      measured = true;
    }
  }
  if (measured) {
    lastRate_ = LastRate{total, clock_.wallMillis()};
    emit lastRateChanged();
  }
  const bool empty = rows.empty();
  publish(std::move(rows), empty ? kNothingMoving : "", std::nullopt);
}

void Transfers::applyUploads(const Result<Bytes, DaemonError>& reply) {
  if (!reply.ok()) {
    if (!elsewhere_.empty()) {
      elsewhere_.clear();
      emit elsewhereChanged();
    }
    return;
  }
  auto decoded = decodeUploadsElsewhere(*reply);
  if (!decoded) {
    log_.error("uploads from other devices did not decode (%{public}ld bytes); keeping the last list",
               static_cast<int64_t>(reply->size()));
    return;
  }
  if (*decoded == elsewhere_) return;
  elsewhere_ = std::move(*decoded);
  emit elsewhereChanged();
}

void Transfers::applyOpenElsewhere(const Result<Bytes, DaemonError>& reply) {
  PresenceAnswer answer = decodeKeepingLast(reply, openElsewhere_);
  if (answer == openElsewhere_) return;
  openElsewhere_ = std::move(answer);
  emit openElsewhereChanged();
}

void Transfers::publish(std::vector<Transfer> rows, const std::string& note, const std::optional<std::string>& logText) {
  if (rows.empty()) samples_.clear();
  rows_ = std::move(rows);
  emit rowsChanged();
  // Compares with the old note, so it must come before note_ is assigned below; the same failure
  // on the next tick then logs nothing.
  if (logText && note != note_) log_.error("%{public}s", *logText);
  if (note != note_) {
    note_ = note;
    emit noteChanged();
  }
}

void Transfers::keepLastList(const std::string& reason) {
  std::string age = "never answered";
  // Whole seconds, rounded down: 7.9 s reads as "7 s old".
  if (heardNanos_) age = std::to_string((clock_.monotonic() - *heardNanos_) / 1'000'000'000) + " s old";
  log_.error("%{public}s; keeping the last list (%{public}s) and asking again next poll", reason, age);
}

void Transfers::setAnswered(bool answered) {
  if (answered == answered_) return;
  answered_ = answered;
  emit answeredChanged();
}

void Transfers::setSessionEnded(bool ended) {
  if (ended == sessionEnded_) return;
  sessionEnded_ = ended;
  for (Transfer& row : rows_) row.sessionEnded = ended;
  emit rowsChanged();
}

}  // namespace pelk::app::models
