#pragma once
// Turns SIGTERM and SIGINT into a normal quit of the event loop, so the program leaves the way it
// does from its own Quit command (objects destroyed, logs flushed).
//
// Thread-safety: install once on the GUI thread before any other thread starts.

#include <QObject>

namespace pelk::program {

// Installs the handlers; the application quits with status 0 when either signal arrives.
void quitOnTerminationSignals(QObject* parent);

}  // namespace pelk::program
