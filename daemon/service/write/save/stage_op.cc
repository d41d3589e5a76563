/*
 * Answers a stage request by finding the session, or opening its file and inserting a new one, and
 * then staging the asked range under that session's lock. The table lock is let go before the
 * session's is taken, so a long pass does not hold up other sessions. A pass that fails costs the
 * whole session, not just its range.
 */
#include "daemon/service/write/save/stage_op.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "daemon/service/write/save/session.h"
#include "daemon/service/write/save/session_life.h"
#include "daemon/service/write/save/stage_pass.h"
#include "daemon/service/write/save/stage_path.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service {
namespace {

wire::OpResult fail(std::string text, ops::FailureClass c = ops::FailureClass::Unclassified) {
  return Err(wire::OpError(wire::Sentence{std::move(text), c}));
}

wire::OpResult staged_to(uint64_t end) {
  wire::Bytes out;
  wire::put_u64(out, end);
  return out;
}

}  // namespace

wire::OpResult stage(Daemon& drive, const wire::Request& request) {
  // Three u64 fields take 24 bytes, which is why the three reads below need no check of their own.
  if (request.body.size() < 24) return fail("short body");
  wire::Body body(request.body);
  const uint64_t id = *body.u64();
  const uint64_t from = *body.u64();
  const uint64_t to = *body.u64();
  auto text = body.str();
  if (!text) return fail(text.error().text);
  const std::string path(*text);
  auto canonical = staged_path(drive.stage_roots, path);
  if (!canonical) return fail(std::move(canonical).error(), ops::FailureClass::AppCompat);
  bool background = false;
  if (body.left() > 0) background = *body.u8() == 1;

  std::shared_ptr<StagingSession> session;
  {
    // Held through the opening too, so two first stages of one id cannot both insert a session.
    std::lock_guard table(drive.sessions->lock);
    auto found = drive.sessions->sessions.find(id);
    if (found != drive.sessions->sessions.end()) {
      session = found->second;
    } else if (from != 0) {
      return fail("staging session " + session_hex(id) + " is unknown: committed, idle-swept, or from before a restart");
    } else if (to == 0) {
      return staged_to(0);
    } else {
      auto fd = open_staged(drive.stage_roots, path, *canonical);
      if (!fd) return fail(std::move(fd).error());
      struct stat st {};
      if (::fstat(fd->get(), &st) != 0) return fail(*canonical + ": " + std::strerror(errno));
      session = std::make_shared<StagingSession>();
      SessionState& s = session->state;
      s.path = session_path(*canonical);
      s.touched = SessionClock::now();
      s.dev = static_cast<int32_t>(st.st_dev);
      s.ino = static_cast<uint64_t>(st.st_ino);
      s.file = std::move(fd).value();
      drive.sessions->sessions.emplace(id, session);
    }
  }

  std::unique_lock hold(session->lock);
  SessionState& s = session->state;
  // Another thread may have retired the session between the table lock and this one.
  if (s.retired) return fail("staging session " + session_hex(id) + " was already committed");
  // An empty range only asks: it answers the real end whatever from says, and restarts the idle
  // time.
  if (from == to) {
    s.touched = SessionClock::now();
    return staged_to(s.staged_end());
  }
  if (s.staged_end() != from) {
    return fail("staging session " + session_hex(id) + " is staged to " + std::to_string(s.staged_end()) + ", not " +
                std::to_string(from));
  }
  struct stat st {};
  if (::fstat(s.file.get(), &st) != 0) return fail(*canonical + ": " + std::strerror(errno));
  // A file shorter than asked is staged towards its length: 4 to 8 MiB of a 6 MiB file stops at 6.
  const uint64_t end = std::min<uint64_t>(to, static_cast<uint64_t>(st.st_size));
  auto staged = stage_pass(drive, id, s, from, end, false, background, [](uint64_t, uint8_t) { return true; });
  if (!staged) {
    // Retiring goes through the table first and then the session, so keeping this lock would break
    // the lock order.
    hold.unlock();
    Failed failed = Failed::of(staged.error());
    give_back(drive, id, staged.error().error ? &*staged.error().error : nullptr, "a stage failed");
    return fail(failed.text, failed.failure_class);
  }
  s.blocks.insert(s.blocks.end(), staged->begin(), staged->end());
  s.touched = SessionClock::now();
  return staged_to(s.staged_end());
}

}  // namespace pelk::service
