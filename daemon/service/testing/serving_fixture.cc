/*
 * Plays the server side for tests: requests are answered from a fixed table of operations, and log
 * lines are gathered in memory. A test sets durations first; handle then moves the shared clock by
 * that much instead of sleeping. Both classes guard their state with a mutex and hand out copies,
 * so a test can read while connection threads still write.
 */
#include "daemon/service/testing/serving_fixture.h"

#include "daemon/service/serve/wire/frame.h"

namespace pelk::testing {

void StubHandler::set_duration(uint8_t op, int64_t nanos) {
  std::lock_guard hold(lock_);
  durations_[op] = nanos;
}

wire::OpResult StubHandler::handle(const wire::Request& request) {
  {
    std::lock_guard hold(lock_);
    auto it = durations_.find(request.op);
    // An operation with no duration set leaves the clock alone. The lock ends with this block, so
    // the progress callback below runs without it.
    if (it != durations_.end()) clock_->now += it->second;
  }
  switch (request.op) {
    case kEcho:
      return std::vector<uint8_t>(request.body.begin(), request.body.end());
    case kFailDisk:
      return Err(wire::OpError(wire::Sentence{"disk broke", ops::FailureClass::Disk}));
    case kRefuseF9:
      return Err(wire::OpError(wire::refusal(0xF9, "moved under a reader")));
    case kOverCap:
      return std::vector<uint8_t>(wire::kFrameCap + 1, 'x');
    case kLong:
      return std::vector<uint8_t>(64 << 20, 'y');
    case kCommitWithProgress:
      // A false from the callback ends the operation as gone, and after a false first call the
      // second is not made. The request must carry a progress callback here, as it is dereferenced
      // unchecked.
      if (!(*request.progress)(1, 1) || !(*request.progress)(2, 2)) return Err(wire::OpError(wire::gone()));
      return std::vector<uint8_t>{'d', 'o', 'n', 'e'};
    default:
      return std::vector<uint8_t>{};
  }
}

std::optional<std::string> StubHandler::slot_name(size_t position) const {
  if (position == 0) return "Team Drive";
  return std::nullopt;
}

void StubHandler::connection_ended(size_t, uint64_t, const std::vector<uint64_t>& handles) {
  std::lock_guard hold(lock_);
  ended_.push_back(handles);
}

std::vector<std::vector<uint64_t>> StubHandler::ended() const {
  std::lock_guard hold(lock_);
  return ended_;
}

listener::DaemonLog MemoryLog::sink() {
  return [lines = lines_](const std::string& line) {
    std::lock_guard hold(lines->lock);
    lines->lines.push_back(line);
  };
}

std::vector<std::string> MemoryLog::lines() const {
  std::lock_guard hold(lines_->lock);
  return lines_->lines;
}

size_t MemoryLog::count(const std::string& needle) const {
  size_t n = 0;
  // Counts lines, not occurrences: a line holding the needle twice adds 1.
  for (const auto& l : lines()) n += l.find(needle) != std::string::npos;
  return n;
}

std::string MemoryLog::text() const {
  std::string all;
  for (const auto& l : lines()) all += l + "\n";
  return all;
}

}  // namespace pelk::testing
