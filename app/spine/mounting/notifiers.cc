/*
 * Hands one notice centre to all five notifiers, and the defaults and the two clocks only to those
 * that take them.
 */
#include "app/spine/mounting/notifiers.h"

namespace pelk::mounting {

Notifiers::Clocks Notifiers::Clocks::live() { return {platform::monotonic_nanos, platform::wall_millis}; }

Notifiers::Notifiers(NoticeCentre& centre, desktop::Defaults& defaults, Clocks clocks, QObject* parent)
    : QObject(parent),
      refusals_(centre, clocks.monotonic),
      conflicts_(centre, defaults),
      names_(centre, defaults, clocks.wallMillis),
      landings_(centre, defaults),
      devices_(centre) {}

}  // namespace pelk::mounting
