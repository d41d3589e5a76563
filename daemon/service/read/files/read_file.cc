/*
 * Checks a read against the index, clips its range to the file's size and hands it to the drive's
 * pool, timing each stage on the way. The checks that need no fetch come first, so a missing item,
 * a pending upload, a folder or an oversized range is answered without touching the pool. When the
 * pool fails, the error is weighed against the drive's reach state, which that failure may first
 * update, to choose the kind and class of the refusal.
 */
#include "daemon/service/read/files/read_file.h"

#include <limits>
#include <mutex>
#include <utility>

#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/key.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/files/uploading_elsewhere.h"
#include "daemon/service/serve/bench/bench_controls.h"

namespace pelk::service {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

wire::OpError plain(std::string text, ops::FailureClass c = ops::FailureClass::Unclassified) {
  return wire::Sentence{std::move(text), c};
}

wire::OpError index_failed(const index::IndexError& e) { return plain(e.display(), ops::FailureClass::of_index(e)); }

int64_t whole_ms(Clock::duration d) { return duration_cast<milliseconds>(d).count(); }

// A drive with no reach object counts as Unconfigured, so read_failed can switch on a state
// without a null case.
reach::ReachView reach_now(const Daemon& drive) {
  if (drive.reach) return drive.reach->state();
  reach::ReachView none;
  none.state = reach::ReachState::Unconfigured;
  return none;
}

}  // namespace

Result<std::vector<uint8_t>, wire::OpError> hydrate(Daemon& drive, uint64_t id, uint64_t offset, uint64_t length,
                                                    bool pinned, uint64_t version) {
  const Clock::time_point began = Clock::now();
  {
    // Stamped ahead of every check, so a read that is refused further down counts as well.
    std::lock_guard<std::mutex> hold(drive.last_read.lock);
    drive.last_read.value = began;
  }
  index::ItemSpan span;
  Clock::duration waiting{}, inside{};
  {
    std::lock_guard<std::mutex> hold(drive.reads.lock);
    const Clock::time_point locked = Clock::now();
    waiting = locked - began;
    if (!drive.reads.index) return Err(plain(drive.label + ": this drive's index is not open"));
    const auto item = static_cast<int64_t>(id);
    auto found = drive.reads.index->span(item);
    if (!found.ok()) return Err(index_failed(found.error()));
    if (!*found) return Err(plain("no item " + std::to_string(id)));
    auto refused = uploads::refuse(*drive.reads.index, item);
    if (!refused.ok()) return Err(index_failed(refused.error()));
    if (*refused) return Err(wire::OpError(std::move(**refused)));
    // Moved out of the locked block because the name and size are still needed once the lock is
    // released.
    span = std::move(**found);
    inside = Clock::now() - locked;
  }
  if (span.dir) return Err(plain(span.name + " is a folder and has no bytes"));

  const uint64_t size = span.size < 0 ? 0 : static_cast<uint64_t>(span.size);
  // The sum saturates instead of wrapping: offset 10 with the largest length gives the largest
  // end, which the size then clips.
  const uint64_t asked_end =
      length > std::numeric_limits<uint64_t>::max() - offset ? std::numeric_limits<uint64_t>::max() : offset + length;
  // An end that falls before the offset is raised to it, so end - offset cannot wrap: size 1000,
  // offset 5000 and length 10 give end 5000, an empty range.
  const uint64_t end = std::max(std::min(size, asked_end), offset);
  // An empty pinned range goes on to the pool, whose answer is what reveals a replaced version.
  if (!pinned && end <= offset) return std::vector<uint8_t>{};
  // Measured after clipping, so a huge length on a small file passes. The shift drops the
  // remainder, so one byte over the cap is still reported as 256MB.
  if (end - offset > kReadCap) {
    return Err(plain(span.name + " range of " + std::to_string((end - offset) >> 20) + "MB is over the " +
                     std::to_string(kReadCap >> 20) + "MB frame cap; ask for less"));
  }
  if (!drive.pool || !drive.prefetcher) return Err(plain(drive.label + ": this drive has no fetch pool"));

  const Clock::time_point fetching = Clock::now();
  auto read = drive.pool->read_pinned(*drive.prefetcher, static_cast<int64_t>(id), offset, end, pinned, version);
  if (!read.ok()) return Err(read_failed(drive, span.name, fetching, read.error()));

  const Clock::time_point done = Clock::now();
  // Failed fetches have already returned, so this covers reads that gave bytes and reads that
  // found the file replaced.
  if (done - began >= kSlowRead) {
    say("pelkos-daemon: " + drive.label + ": a read of " + span.name + " (" + std::to_string((end - offset) / 1024) +
        " KB at byte " + std::to_string(offset) + ") took " + std::to_string(whole_ms(done - began)) +
        " ms at unix ms " + std::to_string(index::now_millis()) + ": " + std::to_string(whole_ms(waiting)) +
        " ms waiting for the index, " + std::to_string(whole_ms(inside)) + " ms in it, " +
        std::to_string(whole_ms(done - fetching)) + " ms reading");
  }
  if (auto* replaced = std::get_if<pool::Replaced>(&*read)) {
    return Err(wire::OpError(wire::Refusal{
        span.name + " was replaced under an open reader: it opened content version " +
            std::to_string(replaced->expected) + ", the file is at " + std::to_string(replaced->now) +
            "; reopen it to read the new version",
        ops::FailureClass::AppCompat, kReplaced}));
  }
  return std::get<pool::Bytes>(std::move(*read));
}

wire::OpError read_failed(Daemon& drive, const std::string& name, Clock::time_point began, const std::string& error) {
  if (bench_controls().no_read_bound) return plain(error);
  const Clock::time_point now = Clock::now();
  // Comes before reach_now so that the view taken below can reflect the fault this read has just
  // found. A failure in under two seconds is not taken as silence.
  if (drive.reach && drive.pool && now - began >= seconds(2) && drive.pool->backend_silent()) {
    drive.reach->fail(reach::Fault::Unreachable, 0, "no answer from the backend: " + error);
  }
  const reach::ReachView view = reach_now(drive);
  const int64_t secs = duration_cast<seconds>(view.age).count();
  switch (view.state) {
    case reach::ReachState::Unconfigured:
    case reach::ReachState::Unreachable: {
      std::string extra;
      // The stored message is added only when neither text contains the other, which keeps one
      // error from being printed twice.
      if (view.message && view.message->find(error) == std::string::npos &&
          error.find(*view.message) == std::string::npos) {
        extra = "; last backend error: " + *view.message;
      }
      const bool unconfigured = view.state == reach::ReachState::Unconfigured;
      return wire::Refusal{name + ": cannot fetch (" + std::string(reach::state_name(view.state)) + " for " +
                               std::to_string(secs) + "s): " + error + extra,
                           unconfigured ? ops::FailureClass::Auth : ops::FailureClass::Transport, kCannotFetch};
    }
    case reach::ReachState::Denied:
      return wire::Refusal{
          name + ": the backend refused these credentials (" + std::to_string(secs) + "s ago): " + error,
          ops::FailureClass::Auth, 0xFF};
    case reach::ReachState::Unknown:
    case reach::ReachState::Online:
      break;
  }
  // The drive is not known to be down now, but a fault recorded since the fetch began still picks
  // the class. Without one, the error goes out unclassified.
  std::optional<reach::Fault> since = drive.reach ? drive.reach->fault_since(began) : std::nullopt;
  if (!since) return plain(error);
  ops::FailureClass c = ops::FailureClass::ObjectStore;
  if (*since == reach::Fault::Unreachable) c = ops::FailureClass::Transport;
  if (*since == reach::Fault::Denied) c = ops::FailureClass::Auth;
  return wire::Refusal{name + ": " + error, c, 0xFF};
}

}  // namespace pelk::service
