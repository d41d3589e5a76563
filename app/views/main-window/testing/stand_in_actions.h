// StandInActions: window actions for pictures of the views, doing nothing, with sharing announced
// as arriving later, as this version of the window hands them down.
// Thread-safety: GUI thread, like the actions it stands for.
#pragma once

#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/window_actions.h"

namespace pelk::app::views::testing {

class StandInActions : public WindowActions {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit StandInActions(QObject* parent = nullptr) : WindowActions(soon(), parent) {}

 private:
  static MWActions soon() {
    MWActions act;
    act.shareSoon = true;
    return act;
  }
};

}  // namespace pelk::app::views::testing
