// The work a model has started and not yet seen end: gateway calls on their worker threads and
// jobs queued for a thread of its own. Each piece holds a ticket for as long as it runs, with the
// token that cancels it. Closing (the model's destructor does) cancels every token, refuses new
// work and waits until every ticket has been given back, so nothing is left running that would
// later post to an object that is gone. A quit closes it, so the wait is kept short by the work
// itself: cancelled calls end within about a second, daemon requests within their timeout.
//
//   WorkInFlight::Ticket ticket = work->enter(call);  // none once closed: do not start
//   runOnWorker([ticket, ...] { ...; ticket.reset(); });
//
// Thread-safety: every member may be used from any thread, and tickets may be given back on any.
#pragma once

#include <memory>

#include "app/account/cancel_token.h"

namespace pelk::app::account {

class WorkInFlight {
 public:
  struct Entry;
  // Held while the work runs; the last copy given back ends it.
  using Ticket = std::shared_ptr<const Entry>;

  WorkInFlight();
  // A ticket for work that `cancel` stops; none once closed (the token is then cancelled too).
  Ticket enter(const CancelToken& cancel = CancelToken());
  // Cancels what runs, refuses what would start, and returns once every ticket is back. Must not
  // be called by work that holds a ticket.
  void close();
  bool closed() const;
  // Work holding a ticket now.
  int running() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pelk::app::account
