// The updater error notice of the running program: one UpdateErrorNotice window made in the
// program's engine, which the controller's updater errors are shown in.
// Ownership and threads: the program's entry keeps the answer until before its engine goes; GUI
// thread.
#pragma once

#include <QObject>
#include <memory>

class QQmlEngine;

namespace pelk::app::updates {

class UpdateController;

// The window (null when its component did not load, said in the log); the controller shows its
// errors there from now on.
std::unique_ptr<QObject> attachErrorNotice(QQmlEngine& engine, UpdateController& controller);

}  // namespace pelk::app::updates
