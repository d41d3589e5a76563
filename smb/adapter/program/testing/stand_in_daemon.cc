/*
 * Plays the daemon's side of the sockets from a script the test may change at any moment. Every
 * socket's requests end in answer(), which tells them apart by drive id, the empty id being the
 * fleet socket. The script and the counters share mu_, so each reply reflects one consistent
 * state.
 */
#include "smb/adapter/program/testing/stand_in_daemon.h"

#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "testing/eventually.h"

namespace pelk::smb::adapter::testing {

using pelk::testing::Bytes;

namespace {

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes empty_listing() {
  Bytes out;
  // A count of zero with no entries after it, so a drive that lists has 0 items.
  wire::put_u32(out, 0);
  return out;
}

Bytes capability_word() {
  Bytes out;
  wire::put_u64(out, kStandInCapabilities);
  return out;
}

}  // namespace

StandInDaemon::StandInDaemon(const platform::Places& places) : places_(places) {
  (void)platform::make_private_folder(places_.group());
  auto fleet = std::make_unique<FramePeer>(places_.daemon_socket());
  fleet->answer_each([this](const PeerRequest& r) { return answer("", r); });
  sockets_.emplace("", std::move(fleet));
}

void StandInDaemon::list(std::vector<Drive> drives) {
  std::lock_guard lock(mu_);
  for (const Drive& d : drives) {
    // A drive listed again keeps its socket and its count of asks. One dropped from the list keeps
    // its socket as well.
    if (sockets_.contains(d.id)) continue;
    auto peer = std::make_unique<FramePeer>(places_.drive_socket(d.id));
    // The callback outlives this loop and the vector it walks, so it captures a copy of the id.
    const std::string id = d.id;
    peer->answer_each([this, id](const PeerRequest& r) { return answer(id, r); });
    sockets_.emplace(d.id, std::move(peer));
  }
  drives_ = std::move(drives);
}

void StandInDaemon::root_lists(const std::string& drive_id, bool lists) {
  std::lock_guard lock(mu_);
  lists_[drive_id] = lists;
}

size_t StandInDaemon::root_asks(const std::string& drive_id) const {
  std::lock_guard lock(mu_);
  auto at = asks_.find(drive_id);
  return at == asks_.end() ? 0 : at->second;
}

size_t StandInDaemon::list_asks() const {
  std::lock_guard lock(mu_);
  return list_asks_;
}

bool StandInDaemon::await_ticks(size_t ticks) const {
  const size_t from = list_asks();
  // One answer more than the ticks, since a tick is known to be over only when the next one asks.
  // With 5 answers so far and 2 ticks wanted, it waits for 8: the ticks that asked 6th and 7th
  // have then ended. mu_ must not be held here, as list_asks() takes it.
  return pelk::testing::eventually([&] { return list_asks() >= from + ticks + 1; });
}

std::vector<PeerFrame> StandInDaemon::answer(const std::string& drive_id, const PeerRequest& request) {
  std::lock_guard lock(mu_);
  if (request.op == 8 && drive_id.empty()) {
    ++list_asks_;
    Bytes out;
    wire::put_u32(out, static_cast<uint32_t>(drives_.size()));
    for (const Drive& d : drives_) {
      wire::put_text(out, d.id);
      wire::put_text(out, d.label);
      wire::put_text(out, "");
    }
    return {{0x80, out}};
  }
  if (request.op == 3) {
    // Counted before the verdict, so refused listings show in root_asks() too.
    ++asks_[drive_id];
    auto at = lists_.find(drive_id);
    if (at != lists_.end() && !at->second) return {{0xFF, text("the drive is still opening")}};
    return {{0x80, empty_listing()}};
  }
  if (request.op == 15) return {{0x80, capability_word()}};
  return {{0xFF, text("not answered by the stand-in")}};
}

}  // namespace pelk::smb::adapter::testing
