// The mounting models' one way of doing blocking work: a mount tool, an unmount, a socket probe, a
// liveness query, the daemon's requests. The work runs on the mounting pool; its result comes
// back queued to the GUI-thread object that asked, and is dropped when that object has gone.
//
// The pool is the mounting models' own rather than Qt's global one: a hung liveness query or mount
// tool parks one of its threads for seconds, and the drive list's poll must not wait behind them.
//
// The pool's thread never reads the context: it could be going on its own thread at that moment.
// The result goes to the application object, which outlives every context, and the context is
// looked at there, on its own thread.
//
// Thread-safety: inBackground is called on the GUI thread, the context's; `then` runs there too.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <utility>

namespace pelk::mounting {

// At most 32 threads at once; idle ones end after Qt's usual expiry.
QThreadPool& backgroundPool();

template <class T>
void inBackground(QObject* context, std::function<T()> work, std::function<void(T)> then) {
  // The guard is made and read on the GUI thread only; the pool's thread only carries it over.
  QPointer<QObject> guard(context);
  backgroundPool().start([guard = std::move(guard), work = std::move(work), then = std::move(then)]() mutable {
    auto result = std::make_shared<T>(work());
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // the program is ending
    QMetaObject::invokeMethod(
        app,
        [guard = std::move(guard), then = std::move(then), result] {
          if (guard) then(std::move(*result));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace pelk::mounting
