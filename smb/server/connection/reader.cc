/*
 * Runs the read side of a connection as one event loop. The frame pump, the detach forwarder, the
 * alarm, the writer's end and the frame tasks post events into one channel, and run() alone takes
 * them out and touches Inflight. The pump reads one frame for each credit that run() grants; the
 * frame is queued, admitted and started on the pool, and its end comes back as TaskEnded. After
 * reading stops, run() works off the queue, unless it must leave at once, and then waits for the
 * running tasks. Posters hold the events by shared pointer, so a late post still finds them.
 */
#include "smb/server/connection/reader.h"

#include <exception>
#include <system_error>
#include <variant>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/overloaded.h"
#include "smb/server/connection/frame_reader.h"
#include "smb/server/connection/inflight.h"
#include "smb/server/runtime/detach_channel.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"
#include "smb/server/state/session.h"
#include "smb/server/state/share_bindings.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {
namespace {

struct FrameArrived {
  FrameReadResult read;
};
// `failure` is set when the task threw anything but an abort; `outcome` is then a default one.
struct TaskEnded {
  uint64_t task_id = 0;
  FrameOutcome outcome;
  std::optional<std::string> failure;
};
struct Detached {
  uint64_t task_id = 0;
};
// Carries nothing: each pass of the loop works out afresh what is due, so the event only has to
// end the wait.
struct Wake {};
struct WriterGone {};
using ReaderEvent = std::variant<Wake, FrameArrived, TaskEnded, Detached, WriterGone>;

// Room for every running frame's end and its detach, the one frame in hand and the wake-ups.
constexpr size_t kEventRoom = 2 * kMaxRunningFrames + 64;

}  // namespace

// The channels are the concurrent kind because frame tasks post their ends from pool threads while
// the reader receives on its strand.
struct ConnectionIo::Events {
  explicit Events(const asio::any_io_executor& ex) : channel(ex, kEventRoom), credits(ex, 1) {}
  asio::experimental::concurrent_channel<void(std::error_code, ReaderEvent)> channel;
  // One credit lets the frame pump read one frame.
  asio::experimental::concurrent_channel<void(std::error_code, bool)> credits;
  // Never waits, and the result of try_send is not looked at. kEventRoom therefore has to cover
  // all that can be pending at once: a lost TaskEnded would keep run() waiting for a task that is
  // long over.
  void post(ReaderEvent e) { channel.try_send(std::error_code{}, std::move(e)); }
};

// `socket` is declared before `events`, so it is already built when its executor is taken here.
ConnectionIo::ConnectionIo(asio::ip::tcp::socket s)
    : socket(std::move(s)), events(std::make_shared<Events>(socket.get_executor())) {}

void ConnectionIo::writer_ended() { events->post(WriterGone{}); }

namespace {

bool has_session(const Connection& conn) { return !conn.sessions.read()->empty(); }

// Reads one frame per credit, so the reader decides when the next frame may come.
asio::awaitable<void> pump_frames(std::shared_ptr<ConnectionIo> io, std::shared_ptr<Connection> conn) {
  while (true) {
    std::error_code ec;
    co_await io->events->credits.async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // Fixed when the read begins, so a session made while the pump waits for bytes raises the
    // limit from the next frame on.
    const size_t limit = has_session(*conn) ? size_t(conn->max_write.load()) + kFrameHeadroom
                                                      : kMaxFrameBeforeSession;
    FrameReadResult r = co_await read_one_frame(io->socket, limit);
    // Anything but a frame is final. It is still posted, since the reader learns from it why no
    // more frames come.
    const bool last = !std::holds_alternative<FrameReadResult::Frame>(r.what);
    io->events->post(FrameArrived{std::move(r)});
    if (last) co_return;
  }
}

// Brings detaches into the reader's own channel, so that Inflight is changed from the loop alone.
// Ends when run() closes the detach channel.
asio::awaitable<void> forward_detaches(std::shared_ptr<DetachChannel> detach, std::shared_ptr<ConnectionIo::Events> events) {
  while (true) {
    std::error_code ec;
    const uint64_t id = co_await detach->async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    events->post(Detached{id});
  }
}

std::optional<std::string> failure_of(std::exception_ptr e) {
  if (!e) return std::nullopt;
  try {
    // An exception_ptr shows its type only when thrown again. system_error is caught before its
    // base std::exception, or the code that marks an abort would be out of reach.
    std::rethrow_exception(e);
  } catch (const std::system_error& s) {
    if (s.code() == asio::error::operation_aborted) return std::nullopt;  // aborted: not a failure
    return std::string(s.what());
  } catch (const std::exception& x) {
    return std::string(x.what());
  } catch (...) {
    return std::string("unknown exception");
  }
}

// Lives in reader_task's coroutine frame and is used on the connection's strand only, so its flags
// are plain bools. Callbacks that may outlive it capture `events`, not `this`.
class ConnectionReader {
 public:
  ConnectionReader(std::shared_ptr<ServerState> state, std::shared_ptr<Connection> conn, std::shared_ptr<ConnectionIo> io,
         WriterSender writer, asio::any_io_executor pool, LogContext log, ReaderConfig config)
      : state_(std::move(state)),
        conn_(std::move(conn)),
        io_(std::move(io)),
        writer_(std::move(writer)),
        pool_(std::move(pool)),
        log_(std::move(log)),
        config_(std::move(config)),
        inflight_([timers = config_.timers] { return timers->now(); }) {}

  // Each pass admits and starts frames, prepares and offers the interims that are due, decides
  // whether to go on, grants a credit, sets the alarm and then waits for exactly one event.
  asio::awaitable<std::optional<IoError>> run() {
    auto ex = co_await asio::this_coro::executor;
    auto detach = make_detach_channel(ex);
    // Set before the first frame can start, so each task finds the sender in place.
    conn_->detach_tx.set(DetachSender(detach));
    asio::co_spawn(ex, forward_detaches(detach, io_->events), asio::detached);
    asio::co_spawn(ex, pump_frames(io_, conn_), asio::detached);
    InterimPort port = interim_port();

    bool leave = false;
    while (!leave) {
      for (Admitted& a : inflight_.admit()) start(std::move(a));
      for (const InterimDue& due : inflight_.interims_due()) {
        const uint64_t async_id = conn_->take_async_id();
        // This may wait for a session while tasks go on ending. Their events stay in the channel
        // meanwhile, so Inflight does not change under this loop.
        inflight_.prepare_interim(due.seq, co_await config_.interim_bytes(*conn_, due.header, async_id), async_id);
      }
      const std::optional<int64_t> wake = inflight_.answer_waiting(port);
      // No event can bring new work now; tasks still running are waited for below.
      if (!reading_ && inflight_.queued() == 0) break;
      // One credit is out at a time, so the queue can pass its limit by one frame at most. With a
      // session, 67108863 queued bytes still allow a read; at 67108864 the pump stays idle until
      // frames leave the queue.
      if (reading_ && !credit_out_ && inflight_.queued_bytes() < queue_limit()) {
        credit_out_ = io_->events->credits.try_send(std::error_code{}, true);
      }
      if (wake) arm_wake(*wake);
      ReaderEvent ev = co_await io_->events->channel.async_receive(asio::use_awaitable);
      if (auto* f = std::get_if<FrameArrived>(&ev)) {
        credit_out_ = false;
        leave = co_await on_frame(std::move(f->read));
      } else if (auto* t = std::get_if<TaskEnded>(&ev)) {
        on_task_ended(std::move(*t));
      } else if (auto* d = std::get_if<Detached>(&ev)) {
        inflight_.detach(d->task_id);
      } else if (std::holds_alternative<Wake>(ev)) {
        // A Wake left over from a replaced alarm clears this too; the next pass then just arms
        // again.
        wake_armed_ = false;
      } else if (std::holds_alternative<WriterGone>(ev)) {
        log_debug(log_, "writer channel closed; reader exiting");
        leave = true;
      }
    }

    // Every way out of the loop comes here, also those that skipped stop_reading(). Frames still
    // queued are not started any more.
    inflight_.cancel_reads();
    while (inflight_.running() > 0) {
      // Only ends and detaches still matter; other events are taken out and dropped.
      ReaderEvent ev = co_await io_->events->channel.async_receive(asio::use_awaitable);
      if (auto* t = std::get_if<TaskEnded>(&ev)) on_task_ended(std::move(*t));
      if (auto* d = std::get_if<Detached>(&ev)) inflight_.detach(d->task_id);
    }
    // Closing the two channels ends the helpers that wait on them. A pump inside a socket read
    // ends once that read returns.
    detach->close();
    io_->events->credits.close();
    wake_.reset();
    co_return std::move(result_);
  }

 private:
  size_t queue_limit() const { return has_session(*conn_) ? kMaxQueuedBytes : kMaxQueuedBytesBeforeSession; }

  // No credit is granted after this, but run() still works off the frames already queued.
  void stop_reading() {
    reading_ = false;
    inflight_.cancel_reads();
  }

  // Whether the reader is to leave at once.
  asio::awaitable<bool> on_frame(FrameReadResult read) {
    if (auto* frame = std::get_if<FrameReadResult::Frame>(&read.what)) {
      if (state_->shutting_down.load()) {
        log_debug(log_, "server shutting down; dropping connection");
        co_return true;
      }
      // A statement of its own, because busy_for has to read the bytes before enqueue takes them.
      std::optional<Busy> busy = busy_for(*conn_, frame->bytes);
      inflight_.enqueue(std::move(frame->bytes), std::move(busy));
    } else if (std::holds_alternative<FrameReadResult::Closed>(read.what)) {
      log_debug(log_, "client closed connection");
      stop_reading();
    } else if (auto* big = std::get_if<FrameReadResult::Oversized>(&read.what)) {
      log_warn(log_, "frame longer than this connection may send; closing the connection",
               {field("len", big->length), field("limit", big->limit)});
      stop_reading();
    } else if (auto* e = std::get_if<IoError>(&read.what)) {
      log_error(log_, "frame read error", {field("error", e->text)});
      result_ = std::move(*e);
      stop_reading();
    }
    co_return false;
  }

  // A failed task is marked finished like any other, since the drain in run() ends only when
  // running() reaches zero.
  void on_task_ended(TaskEnded t) {
    if (t.failure) log_error(log_, "dispatch task failed", {field("error", *t.failure)});
    inflight_.finished(t.task_id, t.outcome.read_only_open);
    if (t.outcome.end_connection && reading_) {
      log_debug(log_, "frame ended the connection");
      stop_reading();
    }
  }

  void start(Admitted a) {
    const int64_t now = config_.timers->now();
    const bool in_lane = !a.entry.admission.is<Admission::Read>();
    FrameJob job{
        std::move(a.entry.frame),
        std::chrono::nanoseconds(now - a.entry.queued_at_nanos),
        a.entry.interim ? std::optional<uint64_t>(a.entry.interim->async_id) : std::nullopt,
        in_lane,
        a.read_only_marker,
        std::move(a.entry.busy),
        conn_,
        state_,
        writer_,
        a.task_id,
        log_,
        config_.slow_frame,
        config_.timers,
    };
    // The signal is not thread-safe, so the task and the emit share a strand of their own. The
    // completion handler holds the signal too, which keeps the slot alive until the task is over.
    auto signal = std::make_shared<asio::cancellation_signal>();
    auto task_strand = asio::make_strand(pool_);
    auto events = io_->events;
    const uint64_t id = a.task_id;
    asio::co_spawn(task_strand, config_.runner(std::move(job)),
                   asio::bind_cancellation_slot(signal->slot(), [events, id, signal](std::exception_ptr e, FrameOutcome o) {
                     events->post(TaskEnded{id, std::move(o), failure_of(e)});
                   }));
    // The task may already have ended on another thread, but its TaskEnded is not handled before
    // run() waits again, so the id is still known to Inflight here.
    inflight_.set_abort(id, [task_strand, signal] {
      asio::post(task_strand, [signal] { signal->emit(asio::cancellation_type::terminal); });
    });
  }

  // Called on each pass that has a wake time. An unchanged time keeps its alarm; a different one
  // replaces it.
  void arm_wake(int64_t at) {
    if (wake_armed_ && at == wake_at_) return;
    wake_armed_ = true;
    wake_at_ = at;
    wake_ = config_.timers->alarm(io_->socket.get_executor(), at, [events = io_->events] { events->post(Wake{}); });
  }

  // The callbacks capture `this`, so the port must not outlive run(), which keeps it as a local. A
  // full writer channel is reported back, not waited for.
  InterimPort interim_port() {
    return InterimPort{
        [this](Bytes b) {
          switch (writer_.offer(std::move(b)).status) {
            case OfferOutcome::Status::Sent: return Offered::Sent;
            case OfferOutcome::Status::Full: return Offered::Full;
            default: return Offered::Closed;
          }
        },
        [this](const Smb2Header& h, uint64_t id) {
          log_warn(log_, "waited 250ms behind a commit; answered STATUS_PENDING",
                   {field("cmd", command_name(h.command)), field("mid", h.message_id), field("async_id", id)});
        },
    };
  }

  std::shared_ptr<ServerState> state_;
  std::shared_ptr<Connection> conn_;
  std::shared_ptr<ConnectionIo> io_;
  WriterSender writer_;
  asio::any_io_executor pool_;
  LogContext log_;
  ReaderConfig config_;
  // Stays below config_: the constructor copies config_.timers into its clock, and members are
  // built in the order they are declared.
  Inflight inflight_;
  std::unique_ptr<Alarm> wake_;
  bool reading_ = true;
  bool credit_out_ = false;
  bool wake_armed_ = false;
  int64_t wake_at_ = 0;
  std::optional<IoError> result_;
};

}  // namespace

// Gives no guard for a header that does not parse, an async header, session id 0, or a session or
// tree this connection does not know.
std::optional<Busy> busy_for(const Connection& conn, std::span<const uint8_t> frame) {
  auto parsed = Smb2Header::parse(frame);
  if (!parsed) return std::nullopt;
  const auto* sync = std::get_if<SyncForm>(&parsed->header.form);
  if (!sync || parsed->header.session_id == 0) return std::nullopt;
  // Copied out of the map, so the read guard is held for the lookup alone and the session stays
  // alive without it; the tree below likewise.
  SharedSession session;
  {
    auto sessions = conn.sessions.read();
    auto it = sessions->find(parsed->header.session_id);
    if (it == sessions->end()) return std::nullopt;
    session = it->second;
  }
  SharedTree tree;
  {
    auto trees = session->unguarded().trees.read();
    auto it = trees->find(sync->tree_id);
    if (it == trees->end()) return std::nullopt;
    tree = it->second;
  }
  return Busy(tree->unguarded().share->backend);
}

asio::awaitable<std::optional<IoError>> reader_task(std::shared_ptr<ServerState> state, std::shared_ptr<Connection> conn,
                                                    std::shared_ptr<ConnectionIo> io, WriterSender writer,
                                                    asio::any_io_executor pool, LogContext log, ReaderConfig config) {
  // `reader` is a local of this coroutine, so run() has to be awaited here: its awaitable, handed
  // to the caller, would outlive the object it works on.
  ConnectionReader reader(std::move(state), std::move(conn), std::move(io), std::move(writer), std::move(pool), std::move(log),
                std::move(config));
  co_return co_await reader.run();
}

}  // namespace pelk::smb
