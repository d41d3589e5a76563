// The pre-staging task of one scratch copy: while a long file is written, it offers the gap-free
// prefix to the daemon (operation 20) one range at a time, applies each result to the copy's
// Stager, and goes on while at least kStageStep more has been written than is staged. At most one
// runs per scratch copy at a time (the Stager's in-flight flag); the copy keeps its handle in its
// pre-staging slot, aborts it when the copy goes, and a commit waits for it to end before it
// claims the session. The task and its handles share one record: the task runs on to its end when
// the last handle is dropped, and a handle stays valid after the task has ended.
//
// Thread-safety: the handle's calls from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "smb/adapter/link/daemon.h"
#include "smb/adapter/staging/stager.h"

namespace pelk::smb::adapter {

class PreStaging {
 public:
  virtual ~PreStaging() = default;
  // Ends the task at its next suspension; a stage under way is abandoned (the Stager then holds
  // it in flight, so its prefix is not reused).
  virtual void abort() = 0;
  virtual bool finished() const = 0;
  // Completes once the task has ended, however it ended.
  virtual asio::awaitable<void> ended() = 0;
};

// Spawns the task on `runtime` with its first range, which the caller took with
// Stager::next_range() (so it is already in flight and started).
std::shared_ptr<PreStaging> maybe_stage(asio::any_io_executor runtime, std::string scratch_path,
                                        std::shared_ptr<Daemon> link, SharedStager stager, Stager::Range first);

}  // namespace pelk::smb::adapter
