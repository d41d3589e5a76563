#include "app/account/gateway_dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <mutex>

#include "platform/threads.h"

namespace pelk::app::account {

void postTo(QObject* context, std::function<void()> f) {
  // The function is handed over through a lock of our own as well as through Qt's queue. Qt's
  // libraries are not built with ThreadSanitizer, so the order their queue gives is invisible to
  // it, and what the worker did before posting would show as racing with what the receiving
  // thread does after; the lock makes that order one it can see.
  // Whichever thread lets go of it last destroys it: when the receiving thread has run and
  // dropped its copy before the worker's own reference goes, that is the worker. The destructor
  // takes the lock too, so the receiving thread's taking of the function is ordered before it.
  struct HandOver {
    std::mutex lock;
    std::function<void()> f;
    ~HandOver() {
      std::lock_guard hold(lock);
      f = nullptr;
    }
  };
  auto handed = std::make_shared<HandOver>();
  {
    std::lock_guard hold(handed->lock);
    handed->f = std::move(f);
  }
  QMetaObject::invokeMethod(
      context,
      [handed] {
        std::function<void()> run;
        {
          std::lock_guard hold(handed->lock);
          run = std::move(handed->f);
        }
        if (run) run();
      },
      Qt::QueuedConnection);
}

void postWhileThere(const QPointer<QObject>& context, std::function<void()> f) {
  postTo(QCoreApplication::instance(), [context, f = std::move(f)] {
    if (context) f();
  });
}

void runOnWorker(std::function<void()> work) {
  auto started = platform::start_thread(work);
  if (started) {
    started->detach();
    return;
  }
  // No thread to be had: the call still runs, on the caller's thread, rather than never answer.
  work();
}

}  // namespace pelk::app::account
