/*
 * Turns a block read into a bounded run of ranged GETs, with the drive's reachability record asked
 * before each one and told the outcome after it. Both get and get_timed end in get_measured, which
 * classifies failures, waits between attempts and hands a 404 on a committed pack to relocated.
 * There the gateway says where the bytes went, they are read from that place, and the follower is
 * told which locations to move. Among these methods only locate takes the index lock, and it sends
 * no request while holding it.
 */
#include "daemon/service/read/files/r2_backend.h"

#include <thread>
#include <utility>

#include "daemon/core/durability/compact/read_through.h"
#include "daemon/core/index/blocks/pack_key.h"
#include "daemon/remote/gateway/compaction.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/service/drives/credentials/signable.h"
#include "daemon/service/drives/handover/places.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/bench/bench_controls.h"
#include "platform/log.h"

namespace pelk::service {
namespace {

// What a failure says about the store, and whether another attempt may help. The defaults describe
// an answer that is wrong without being an outage.
struct Classified {
  reach::Fault fault = reach::Fault::Content;
  bool retried = false;
};

// 503 and 429 count as an outage, and so does any 3xx; 400 and 404 do not.
bool outage_status(uint16_t s) { return (s >= 300 && s <= 399) || s == 408 || s == 429 || (s >= 500 && s <= 599); }

Classified classify(const s3::R2Error& e) {
  // This kind carries no HTTP status: a refused connection, for example, ends up here.
  if (e.kind == s3::R2Error::Kind::Http) return {reach::Fault::Unreachable, true};
  if (e.kind == s3::R2Error::Kind::Status) {
    if (e.status == 401 || e.status == 403) return {reach::Fault::Denied, false};
    if (outage_status(e.status)) return {reach::Fault::Unreachable, true};
  }
  return {reach::Fault::Content, false};
}

// The client to sign with, or why there is none.
Result<lease::Client, std::string> take_client(const std::shared_ptr<lease::LiveR2>& live, reach::Reach& reach) {
  if (!live) return Err(std::string(kNoCredentials));
  lease::Current current = signable(*live, reach);
  // The value holds either a client or the text saying why there is none, so once this test fails
  // the text can be taken.
  if (auto* client = std::get_if<lease::Client>(&current)) return *client;
  return Err(std::get<std::string>(std::move(current)));
}

}  // namespace

// The handover is not set here because its default already points at the process's session. Tests
// fill the same fields with a clock of their own, so that retry waits take no real time.
Asking Asking::process() {
  Asking a;
  a.gateway = [] { return handover::places().gateway; };
  a.sleep = [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); };
  a.now = [] { return reach::Reach::Clock::now(); };
  a.unbounded_reads = bench_controls().no_read_bound;
  return a;
}

reach::Reach::Clock::time_point R2Backend::now() const {
  // An unset clock falls back to the real one. The sleep function has no such fallback and must be
  // set wherever a retry can happen.
  return asking_.now ? asking_.now() : reach::Reach::Clock::now();
}

R2Backend::R2Backend(MainIndex index, std::shared_ptr<reach::Reach> reach, std::shared_ptr<lease::LiveR2> live,
                     Asking asking)
    : index_(std::move(index)),
      reach_(std::move(reach)),
      live_(std::move(live)),
      asking_(std::move(asking)),
      follower_(std::make_shared<RelocationFollower>(index_)) {}

// Gives one answer per row, in the order of the rows, so entry i always belongs to row i. With no
// client to sign with, each entry carries that same reason and the index is not read.
std::vector<Result<pool::Location, std::string>> R2Backend::locate(const std::vector<opening::BlockRow>& rows) {
  std::vector<Result<pool::Location, std::string>> out;
  out.reserve(rows.size());
  auto client = take_client(live_, *reach_);
  if (!client.ok()) {
    for (size_t i = 0; i < rows.size(); i++) out.emplace_back(Err(client.error()));
    return out;
  }
  std::lock_guard<std::mutex> hold(*index_.lock);
  for (const opening::BlockRow& row : rows) {
    auto found = index_.index->location(row.hash);
    if (!found.ok()) {
      out.emplace_back(Err(found.error().display()));
    } else if (!*found) {
      // Concerns this block alone; the rest of the batch is still looked up.
      out.emplace_back(Err(std::string("block has no backend location")));
    } else {
      out.emplace_back(pool::Location{(*found)->key, (*found)->offset, (*found)->sealed_len});
    }
  }
  return out;
}

Result<pool::Bytes, std::string> R2Backend::get(const std::string& key, uint64_t offset, uint32_t len) {
  return std::move(get_measured(key, offset, len).bytes);
}

pool::TimedGet R2Backend::get_timed(const std::string& key, uint64_t offset, uint32_t len) {
  return get_measured(key, offset, len);
}

std::chrono::nanoseconds R2Backend::silent_for() {
  // Zero means no silence to report. It is also the answer when there is no client, or when the
  // bench control lets reads wait without bound.
  if (!live_ || asking_.unbounded_reads) return std::chrono::nanoseconds{0};
  auto client = take_client(live_, *reach_);
  if (!client.ok()) return std::chrono::nanoseconds{0};
  return (*client)->silent_for();
}

// Each turn takes a client, asks the record for leave to send, sends once, then returns or waits.
// In a plain outage the first failure starts the record and the wait is 2 s. The second attempt is
// then past the 1 s grace and goes out as the trial, whose failure ends the fetch. The third
// attempt is reached only when the second was not a trial.
pool::TimedGet R2Backend::get_measured(const std::string& key, uint64_t offset, uint32_t len) {
  std::chrono::nanoseconds delay = kFirstRetryDelay;
  for (int attempt = 1;; attempt++) {
    // Taken anew on every attempt, so credentials renewed during the wait are used.
    auto client = take_client(live_, *reach_);
    if (!client.ok()) return {Err(client.error()), std::nullopt};
    const reach::Attempt turn = reach_->attempt(kReachGrace, kProbeInterval, now());
    // Refused without a request, so that reads during a known outage fail at once instead of each
    // waiting on the store.
    if (turn == reach::Attempt::Skip) {
      auto secs = std::chrono::duration_cast<std::chrono::seconds>(reach_->state(now()).age).count();
      return {Err("backend unreachable for " + std::to_string(secs) + "s; not fetched, probing every " +
                  std::to_string(kProbeInterval.count()) + "s"),
              std::nullopt};
    }
    // A single try, because this loop does the counting and the waiting.
    std::function<Result<s3::Ranged, s3::R2Error>(const s3::R2&)> once = [&](const s3::R2& r2) {
      return r2.get_range_once(key, offset, len);
    };
    auto got = live_->call<s3::Ranged>(*client, once);
    if (got.ok()) {
      reach_->ok(now());
      const s3::Timed& t = got->timed;
      std::optional<pool::GetTimes> times;
      // Times are passed on only when both of these were measured; otherwise the bytes go back
      // without any.
      if (t.resolve_time && t.ttfb) {
        times = pool::GetTimes{*t.ttfb, t.total, *t.resolve_time, t.connect_time};
      }
      return {std::move(got->bytes), times};
    }
    const s3::R2Error& e = got.error();
    // A 404 is still an answer, so the store is recorded as reachable. This must come before
    // classify, which would make it a content fault. As the tests show, keys under c/ pass the
    // check and those under w/ do not.
    if (e.kind == s3::R2Error::Kind::Status && e.status == 404 && outbox::workspace_pack_key(key)) {
      reach_->ok(now());
      return {relocated(*client, key, offset, len), std::nullopt};
    }
    const Classified c = classify(e);
    const std::string text = e.text();
    // Recorded before the choice to retry: the next attempt is judged on this failure.
    reach_->fail(c.fault, 0, text, now());
    // Ends on a failed trial, on the third attempt, or on a failure that waiting does not mend,
    // such as a 403.
    if (turn == reach::Attempt::Trial || attempt == kGetAttempts || !c.retried) return {Err(text), std::nullopt};
    log_line("pelkos-r2: get " + key + " failed on attempt " + std::to_string(attempt) + "/" +
             std::to_string(kGetAttempts) + ", retrying: " + text);
    asking_.sleep(delay);
    // The waits are 2 s and then 4 s, so one fetch sleeps 6 s at most.
    delay *= 2;
  }
}

Result<pool::Bytes, std::string> R2Backend::relocated(const lease::Client& client, const std::string& key,
                                                      uint64_t offset, uint32_t len) {
  // rfind from position 0 tests for a prefix. For d/01hq/c/seg/p/aa the next slash is at 6, so the
  // drive is the 4 characters from position 2: 01hq.
  if (key.rfind("d/", 0) != 0) return Err(key + " is gone and names no drive to ask where it went");
  const size_t end = key.find('/', 2);
  const std::string drive = key.substr(2, end == std::string::npos ? std::string::npos : end - 2);
  std::optional<std::string> base = asking_.gateway ? asking_.gateway() : std::nullopt;
  std::optional<Session> signed_in = asking_.handover ? asking_.handover->held() : std::nullopt;
  // Both the gateway's address and a signed-in session are needed to ask; a missing handover
  // counts as not signed in.
  if (!base || !signed_in) {
    return Err(key + " is gone; it may have been compacted, and this Mac is not signed in to ask where it went");
  }
  auto gw = gateway::Gateway::create(*base, signed_in->token);
  if (!gw.ok()) return Err(gw.error().text());
  // This and the read below hold references to locals of this call, so neither may be kept after
  // it returns.
  compact::RelocationSource source =
      [&](const std::vector<std::string>& packs) -> Result<std::vector<compact::Relocation>, std::string> {
    auto found = gateway::relocations(*gw, drive, packs);
    if (!found.ok()) return Err(found.error().text());
    return std::move(found).value();
  };
  compact::RangedRead read = [&](const std::string& k, uint64_t o,
                                 uint32_t l) -> Result<snapshot::Bytes, snapshot::StoreError> {
    // Uses the client the caller already took. A failure here goes back as a store error and is
    // not entered in the reachability record.
    auto got = client->get_range(k, o, l);
    if (!got.ok()) return Err(s3::store_error(got.error()));
    return std::move(got->bytes);
  };
  // An error returns from here, before the follower hears of the move, so locations change only
  // after a read that worked.
  PELK_ASSIGN(compact::Followed followed, compact::read_through_via(read, source, key, offset, len));
  // The gateway names packs without the drive, as c/seg/p/..., while the index stores full keys;
  // the prefix joins the two.
  follower_->follow("d/" + drive + "/", followed.via);
  return std::move(followed.bytes);
}

}  // namespace pelk::service
