// Notifiers: the process's one set of notifiers (refused opens, conflict copies, refused names,
// landings, and the disk-room, device and account notices), over one notice centre and the
// person's defaults. The application delegate makes it once and hands it to the drive list, which
// feeds the first three on every poll, and to the models whose callbacks post the others.
//
// Ownership and threads: the owner keeps the centre and the defaults alive as long as this object;
// everything runs on the GUI thread.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "app/spine/mounting/conflict_notifier.h"
#include "app/spine/mounting/device_notices.h"
#include "app/spine/mounting/landing_notifier.h"
#include "app/spine/mounting/name_refusal_notifier.h"
#include "app/spine/mounting/refusal_notifier.h"
#include "platform/clock.h"

namespace pelk::mounting {

class Notifiers : public QObject {
  Q_OBJECT
 public:
  struct Clocks {
    platform::NanosClock monotonic;        // the refusal notices' five minutes
    std::function<int64_t()> wallMillis;  // the refused names' stamps
    static Clocks live();
  };

  Notifiers(NoticeCentre& centre, desktop::Defaults& defaults, Clocks clocks = Clocks::live(), QObject* parent = nullptr);

  RefusalNotifier& refusals() { return refusals_; }
  ConflictNotifier& conflicts() { return conflicts_; }
  NameRefusalNotifier& names() { return names_; }
  LandingNotifier& landings() { return landings_; }
  DeviceNotices& devices() { return devices_; }

 private:
  RefusalNotifier refusals_;
  ConflictNotifier conflicts_;
  NameRefusalNotifier names_;
  LandingNotifier landings_;
  DeviceNotices devices_;
};

}  // namespace pelk::mounting
