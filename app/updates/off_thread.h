// Work the updates run off the GUI thread (a launch-service call, a port probe, a look at the mounts)
// with its answer handed back on the GUI thread.
// Thread-safety: call from the GUI thread; `work` runs on the global thread pool, `done` on the
// GUI thread, and not at all once `context` has been destroyed.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace pelk::app::updates {

template <class T>
void offThread(QObject* context, std::function<T()> work, std::function<void(T)> done) {
  QPointer<QObject> back(context);
  QThreadPool::globalInstance()->start([back, work = std::move(work), done = std::move(done)]() mutable {
    auto value = std::make_shared<T>(work());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [back, value, done = std::move(done)] {
          if (back) done(std::move(*value));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace pelk::app::updates
