// Where gateway calls run and where their results go: the work on a worker thread of its own, so
// the GUI thread never waits on the network; results and notices back to the thread of a context
// object (the GUI thread's models) by queued calls, in the order they were posted. A call whose
// context is gone by then is dropped.
// Thread-safety: any thread may post; the posted function runs on the context's thread.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

class QObject;

namespace pelk::app::account {

// Queues `f` on the context's thread. The context must still be there when this is called: from a
// worker that may outlive it, use postWhileThere.
void postTo(QObject* context, std::function<void()> f);

// Queues `f` on the GUI thread through the application object, which outlives every model, and
// runs it only if `context` is still there when it arrives: for a worker's answer to a model that
// may go while the work is out. The guard is made on the GUI thread, before the work starts, and
// read there only.
void postWhileThere(const QPointer<QObject>& context, std::function<void()> f);

// Runs `work` on a new worker thread.
void runOnWorker(std::function<void()> work);

}  // namespace pelk::app::account
