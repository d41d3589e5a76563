// Serving one connection: its admission, then its frames in order, one reply (and any progress
// frames) written before the next request is read.
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unordered_set>
#include <vector>

#include "daemon/core/durability/ops/op_id.h"
#include "daemon/core/durability/ops/stamp.h"
#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/serve/listener/reserved_ops.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/buffer_shelf.h"
#include "platform/heap.h"
#include "platform/clock.h"
#include "platform/spare_descriptor.h"
#include "platform/threads.h"

namespace pelk::listener {

namespace {

std::atomic<uint64_t> next_conn{1};

std::span<const uint8_t> platform_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr int kReplyBuffer = 4 * 1024 * 1024;
// A reply this long or longer (a read of file bytes) gives back the heap once the reads stop.
constexpr size_t kLargeReply = 1024 * 1024;
constexpr int64_t kSlowNanos = 500'000'000;
constexpr uint8_t kOpenReport = 21;

// Operations that take long by their nature (reads, commits, staging, warming) are not reported
// as slow.
bool slow_is_news(uint8_t op) {
  switch (op) {
    case 4: case 5: case 10: case 14: case 20: case 40: case 43: case 44:
      return false;
    default:
      return true;
  }
}

void log_admission(SocketShare& share, const peer::Admission& admission) {
  std::optional<std::string> line;
  {
    std::lock_guard hold(share.tally_lock);
    line = peer::admission_line(share.tally, admission.peer, !admission.admitted, share.now_nanos());
  }
  if (line) share.log(*line);
}

void admit_and_log(int fd, SocketShare& share, bool* refused_out) {
  auto admission = share.setup.peers->admit(fd, share.enforcing);
  log_admission(share, admission);
  if (refused_out) *refused_out = !admission.admitted;
}

wire::OpResult dispatch(int fd, uint8_t op, const std::vector<uint8_t>& body, uint64_t number, const SocketShare& share,
                        const wire::ProgressWriter& progress) {
  wire::Request request;
  request.op = op;
  request.body = body;
  request.position = share.position;
  request.connection = number;
  request.peer = wire::PeerFacts{peer::peer_pid(fd), share.enforcing};
  request.progress = &progress;
  return share.setup.handler->handle(request);
}

// The loop of one admitted connection; answers the error that ended it.
wire::WireError serve(int fd, const std::shared_ptr<SocketShare>& share_ptr, std::vector<uint64_t>& handles,
                      uint64_t number) {
  SocketShare& share = *share_ptr;
  int buffer = kReplyBuffer;
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer) != 0) {
    share.log(std::string("pelkos-daemon: could not widen a connection's reply buffer (") + std::strerror(errno) +
              "); its reads pay a blocked copy per 8 KB");
  }
  // Progress frames (and the reply after them) give up on a caller that stops reading within 5 s.
  // The limit is the request's own: once its reply is out this thread sets the connection back to
  // none, so a client that keeps a connection meets each later request as on a fresh one. A
  // handler may write its progress from a thread of its own, hence the atomic flag; it never
  // writes once it has returned, so the clearing below always comes after the last setting.
  std::atomic<bool> write_limited{false};
  const wire::ProgressWriter progress = [fd, &write_limited](uint64_t value, uint8_t tag) {
    timeval five{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &five, sizeof five);
    write_limited.store(true, std::memory_order_relaxed);
    wire::Bytes body;
    wire::put_u64(body, value);
    wire::put_u8(body, tag);
    return wire::write_frame(fd, wire::kProgress, body).ok();
  };
  std::unordered_set<uint64_t> noted;  // the sessions already in `handles`

  for (;;) {
    auto frame = wire::read_frame(fd);
    if (!frame) return frame.error();
    const uint8_t op = frame->kind;

    if (auto refusal_text = reserved_refusal(op)) {
      bool allowed = false;
      if (share.enforcing) {
        auto v = share.setup.peers->verdict(fd, peer::Requirement::Application);
        allowed = v.ok() && v->satisfied;
      }
      if (!allowed) {
        share.log("pelkos-daemon: refused op " + std::to_string(op) + " from pid " +
                  std::to_string(peer::peer_pid(fd)) + ": " + std::string(*refusal_text));
        const std::string text(*refusal_text);
        auto written = wire::write_frame(fd, wire::kErrorText, platform_bytes(text));
        if (!written) return written.error();
        continue;
      }
    }
    if (op == kOpenReport && frame->body.size() >= 8) {
      uint64_t handle = 0;
      for (int i = 0; i < 8; ++i) handle = (handle << 8) | frame->body[i];
      // Noted once each: a reporter's long-lived connection repeats its sessions' reports.
      if (noted.insert(handle).second) handles.push_back(handle);
    }

    const int64_t started = share.now_nanos();
    auto answer = dispatch(fd, op, frame->body, number, share, progress);
    const int64_t took = share.now_nanos() - started;
    if (took >= kSlowNanos && slow_is_news(op)) {
      const int64_t wall = share.setup.wall_millis ? share.setup.wall_millis() : platform::wall_millis();
      share.log("pelkos-daemon: op " + std::to_string(op) + " took " + std::to_string(took / 1'000'000) +
                " ms at unix ms " + std::to_string(wall));
    }
    if (answer && answer->size() > wire::kFrameCap) {
      // No client reads a frame this long, and its length would not survive the 32-bit field.
      answer = Err(wire::OpError(wire::Sentence{"reply of " + std::to_string(answer->size()) + " bytes is over the " +
                              std::to_string(wire::kFrameCap) + "-byte frame cap"}));
    }
    Result<void, wire::WireError> written;
    if (answer) {
      written = wire::write_frame(fd, wire::kSuccess, *answer);
      const bool large = answer->size() >= kLargeReply;
      // A large reply's memory serves the next large read.
      platform::give_buffer(std::move(*answer));
      // What building it freed in this thread's arena goes back once the reads stop.
      if (large) platform::give_back_freed_memory_when_quiet();
    } else {
      const wire::OpError& error = answer.error();
      const auto op_id = ops::OpId::mint();
      const ops::FailureClass failure = wire::class_of(error);
      const std::string drive = share.setup.handler->slot_name(share.position).value_or("(no drive)");
      share.log("pelkos-daemon: " + drive + ": op " + std::to_string(op) + " FAILED [op=" + op_id.display() +
                " class=" + std::string(failure.display()) + "]: " + wire::text_of(error));
      const std::string body = wire::text_of(error) + ops::stamp(op_id, failure);
      written = wire::write_frame(fd, wire::kind_of(error), platform_bytes(body));
    }
    if (!written) return written.error();
    if (write_limited.exchange(false, std::memory_order_relaxed)) {
      timeval none{0, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    }
  }
}

}  // namespace

uint64_t next_connection_number() { return next_conn.load(); }

void run_connection(int fd, const std::shared_ptr<SocketShare>& share) {
  const std::string failure = platform::run_caught([&] {
    // Another user's process is never served, so this part of the check always comes first.
    if (auto other = share->setup.peers->other_user(fd)) {
      log_admission(*share, peer::Admission{false, std::move(*other)});
      return;
    }
    if (share->enforcing) {
      bool refused = false;
      admit_and_log(fd, *share, &refused);
      if (refused) return;
    } else {
      // The check only produces a log line here, so it runs beside the first reply, not before it,
      // on a thread of the socket's pool.
      // Made through the spare, as the check's own opens are, so it never takes the spare's number.
      int second = platform::SpareDescriptor::process().open_beside([fd] { return ::dup(fd); });
      if (second < 0) {
        admit_and_log(fd, *share, nullptr);
      } else {
        auto handed = share->threads->run([second, share] {
          platform::run_caught([&] { admit_and_log(second, *share, nullptr); });
          ::close(second);
        });
        if (!handed) {
          // No thread to spare for the line: the check runs here, before serving, as without a
          // second handle.
          admit_and_log(second, *share, nullptr);
          ::close(second);
        }
      }
    }
    const uint64_t number = next_conn.fetch_add(1);
    std::vector<uint64_t> handles;
    const wire::WireError ended = serve(fd, share, handles, number);
    if (!ended.peer_left()) share->log("pelkos-daemon: connection ended: " + ended.text);
    share->setup.handler->connection_ended(share->position, number, handles);
  });
  if (!failure.empty()) share->log("pelkos-daemon: connection ended: " + failure);
  ::close(fd);
}

}  // namespace pelk::listener
