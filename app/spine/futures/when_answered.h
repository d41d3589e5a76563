// Taking a future's answer on the thread of the object that asked, and only while it lives.
//
// Not the future's `then` with the object as its context: that reads the context on the thread
// that answers, which races with the object going there. An answer already in is taken at once;
// otherwise a watcher that is the object's child delivers it, so watcher and answer go with the
// object and nothing is delivered after it.
//
// Thread-safety: call on the owner's thread; `taken` runs there.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

namespace pelk::app {

template <class T, class Taken>
void whenAnswered(QObject* owner, const QFuture<T>& answer, Taken taken) {
  if (answer.isFinished()) {
    taken(answer);
    return;
  }
  auto* watcher = new QFutureWatcher<T>(owner);
  QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, taken = std::move(taken)] {
    watcher->deleteLater();
    taken(watcher->future());
  });
  watcher->setFuture(answer);
}

}  // namespace pelk::app
