/*
 * Subscribes to logind's sleep signal on construction and turns each delivery that carries false
 * into one woke().
 */
#include "platform/desktop/sleep_watcher.h"

namespace pelk::desktop {

SleepWatcher::SleepWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  // With no connection, listening_ keeps its default false.
  if (!bus_.isConnected()) return;
  listening_ = bus_.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                            "PrepareForSleep", this, SLOT(onPrepareForSleep(bool)));
}

void SleepWatcher::onPrepareForSleep(bool sleeping) {
  if (!sleeping) emit woke();
}

}  // namespace pelk::desktop
