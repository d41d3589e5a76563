// Committing: a handler about to start a backend call that lands a save marks its request, just
// before the call, so that the connection can answer it pending and let later requests go past
// it while the save lands. Which calls land a save: the close (or flush) of a handle with an
// identity whose open is not deleted on close; an item about to go is never saved.
//
// The mark goes to the request's Committing record, which only a request that may be answered
// pending has; elsewhere it changes nothing.
//
// Thread-safety: the context belongs to one request; the record takes its mark from any thread.
#pragma once

#include "smb/server/backend/handle.h"
#include "smb/server/handlers/request_context.h"

namespace pelk::smb {

// Whether ending (or flushing) this handle lands a save.
inline bool lands_a_save(const Handle& handle, bool delete_on_close) {
  return handle.identity().has_value() && !delete_on_close;
}

// Marks the request as committing; a second mark, or a request without a record, changes nothing.
inline void committing(RequestContext& ctx) {
  if (ctx.committing) ctx.committing->mark();
}

}  // namespace pelk::smb
