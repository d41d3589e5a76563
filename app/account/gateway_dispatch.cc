#include "app/account/gateway_dispatch.h"

#include <QMetaObject>
#include <QObject>

#include "platform/threads.h"

namespace pelk::app::account {

void postTo(QObject* context, std::function<void()> f) {
  QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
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
