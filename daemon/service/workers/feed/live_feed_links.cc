/*
 * Answers what the feed worker asks during a pass, from the drive's index, lease slot, live client
 * and the gateway, and runs the worker's loop. Members filled early in a pass carry it:
 * signed_in() takes the address and token, connect() builds the gateway from them, and
 * unreadable() takes the storage client. sync() uses both gateway and client, so it must follow
 * connect() and unreadable(), and connect() must follow a signed_in() that returned true.
 * report_walk() needs the gateway too.
 */
#include "daemon/service/workers/feed/live_feed_links.h"

#include <thread>
#include <utility>

#include "daemon/core/publication/adopt/sync.h"
#include "daemon/core/publication/adopt/walk.h"
#include "daemon/core/publication/adopt/walk_report.h"
#include "daemon/core/publication/outbox/publish.h"
#include "daemon/remote/gateway/feed.h"
#include "daemon/remote/s3/r2_error.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/workers/feed/feed_worker.h"
#include "daemon/service/drives/handover/places.h"
#include "daemon/service/workers/upkeep/worker_thread.h"

namespace pelk::service {

LiveFeedLinks::LiveFeedLinks(std::shared_ptr<Daemon> drive, index::Index index, std::function<void()> boot_scrub)
    : drive_(std::move(drive)), index_(std::move(index)), boot_scrub_(std::move(boot_scrub)) {}

index::IndexResult<std::optional<int64_t>> LiveFeedLinks::pinned_layout() { return index_.pinned_layout(); }

std::optional<Leased> LiveFeedLinks::lease() { return drive_->layout->get(); }

adopt::AdoptResult<bool> LiveFeedLinks::mount_ready() { return adopt::mount_ready(index_.conn()); }

bool LiveFeedLinks::signed_in() {
  // Dropped first, so a pass that finds no sign-in cannot go on with the gateway of the pass
  // before.
  gateway_.reset();
  address_ = handover::places().gateway;
  std::optional<Session> held = session().held();
  token_ = held ? std::optional<std::string>(held->token) : std::nullopt;
  return address_ && token_;
}

Result<void, std::string> LiveFeedLinks::connect() {
  // Both optionals are dereferenced unchecked, which holds only after signed_in() has returned
  // true.
  auto made = gateway::Gateway::create(*address_, *token_);
  if (!made.ok()) return Err(made.error().text());
  gateway_.emplace(std::move(made).value());
  return {};
}

std::optional<std::string> LiveFeedLinks::unreadable() {
  if (!drive_->live) return std::string("this drive has no credential");
  lease::Current current = drive_->live->client();
  if (auto* why = std::get_if<std::string>(&current)) return *why;
  // Reached only on success; when a reason is returned instead, client_ still holds what an
  // earlier pass put there.
  client_ = std::get<lease::Client>(std::move(current));
  return std::nullopt;
}

adopt::AdoptResult<adopt::Synced> LiveFeedLinks::sync(const std::string& prefix, const std::string& workspace) {
  const adopt::Identity identity{prefix, workspace, cipher::Cipher(drive_->key)};
  gateway::DriveFeed feed(*gateway_, drive_->id);
  // The fetcher captures this share and the client by value, since fetch threads call it and it
  // must not lean on this object's members.
  std::shared_ptr<lease::LiveR2> live = drive_->live;
  lease::Client used = client_;
  // Through the live client, which renews a refused credential and tries once more.
  adopt::Fetcher fetch = [live, used](const std::string& key) -> Result<std::vector<uint8_t>, adopt::FetchFailure> {
    auto got = live->call<s3::Object>(
        used, [&key](const s3::R2& r2) { return r2.get(key, outbox::kMaxManifestBytes); });
    if (!got.ok()) {
      const s3::R2Error& e = got.error();
      // Only an HTTP status of 404 marks the object as absent; a 500, or an error of another kind,
      // is a plain failure.
      return Err(adopt::FetchFailure(e.text(), e.kind == s3::R2Error::Kind::Status && e.status == 404));
    }
    return std::move(got->bytes);
  };
  return adopt::sync(index_.conn(), identity, feed, absent_.watching(std::move(fetch)));
}

adopt::AdoptResult<std::optional<uint64_t>> LiveFeedLinks::walk_report_due() { return adopt::walk_report_due(index_); }

Result<std::optional<uint64_t>, std::string> LiveFeedLinks::report_walk(uint64_t incarnation) {
  auto answer = gateway::report_walk(*gateway_, drive_->id, incarnation);
  if (!answer.ok()) return Err(answer.error().text());
  return *answer;
}

adopt::AdoptResult<void> LiveFeedLinks::walk_reported(uint64_t incarnation) {
  return adopt::walk_reported(index_.conn(), incarnation);
}

std::optional<std::string> LiveFeedLinks::path_of(const std::string& public_id) {
  auto id = index_.live_by_public_id(public_id);
  // An index error and an id that is not live both come back as no path, so the caller cannot tell
  // them apart.
  if (!id.ok() || !*id) return std::nullopt;
  auto path = index_.path_of(**id);
  if (!path.ok()) return std::nullopt;
  return *path;
}

bool LiveFeedLinks::ring() {
  if (!drive_->live) return false;
  drive_->live->ring();
  return true;
}

void LiveFeedLinks::start_boot_scrub() { boot_scrub_(); }

void run_feed_worker(std::shared_ptr<Daemon> drive, index::Index index, bool scrub_owed,
                     std::function<void()> boot_scrub) {
  LiveFeedLinks links(drive, std::move(index), std::move(boot_scrub));
  FeedWorker worker(drive, links, scrub_owed);
  uint64_t rings = drive->bell.rings();
  FeedWorker::Clock::time_point until = FeedWorker::Clock::now() + kFeedStep;
  for (bool going = true; going;) {
    rings = drive->bell.wait(rings, until);
    // A step that throws never assigns `going`, so it stays true and the loop carries on to the
    // next deadline.
    run_step(drive->label, "feed", [&] { going = worker.step(FeedWorker::Clock::now()); });
    until = worker.next_step(FeedWorker::Clock::now());
  }
}

}  // namespace pelk::service
