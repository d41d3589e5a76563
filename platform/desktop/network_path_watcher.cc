/*
 * Turns activity on the subscription's descriptor into `changed`, keeping the last path in state_
 * so that a message leaving it equal emits nothing.
 */
#include "platform/desktop/network_path_watcher.h"

namespace pelk::desktop {

NetworkPathWatcher::NetworkPathWatcher(QObject* parent) : QObject(parent) {
  if (auto now = readPath()) state_ = *now;
  // Without a descriptor there is no notifier, so state_ stays as first read.
  if (subscription_.descriptor() < 0) return;
  notifier_ = new QSocketNotifier(subscription_.descriptor(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &NetworkPathWatcher::onMessage);
}

void NetworkPathWatcher::onMessage() {
  auto now = subscription_.next(0);
  if (!now || *now == state_) return;
  // Stored before the emit, so a slot calling path() gets the new state.
  state_ = *now;
  QStringList names;
  for (const auto& n : state_.interfaces) names << QString::fromStdString(n);
  emit changed(state_.satisfied, names);
}

}  // namespace pelk::desktop
