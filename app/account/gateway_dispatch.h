// Where gateway calls run and where their results go: the work on a worker thread of its own, so
// the GUI thread never waits on the network; results and notices back to the thread of a context
// object (the GUI thread's models) by queued calls, in the order they were posted. A call whose
// context is gone by then is dropped.
// Thread-safety: any thread may post; the posted function runs on the context's thread.
#pragma once

#include <functional>
#include <memory>

class QObject;

namespace pelk::app::account {

// Queues `f` on the context's thread.
void postTo(QObject* context, std::function<void()> f);

// Runs `work` on a new worker thread.
void runOnWorker(std::function<void()> work);

}  // namespace pelk::app::account
