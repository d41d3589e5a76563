import QtQuick
import Pelk.Design
import "../.."

// The two menus side by side: the presets, the pick-a-time menu at its start (tomorrow, 9:00 AM),
// and the same with a time already past. Render at 920x340.
Rectangle {
    width: 920
    height: 340
    color: Environment.palette.bg
    StandInOffer { id: offer }
    Row {
        x: 16
        y: 16
        spacing: 16
        RemindMenu { options: offer.remindOptions() }
        PickTimeMenu { rules: offer; now: offer.fixedNow }
        PickTimeMenu { rules: offer; now: offer.fixedNow; pick: ({ day: "today", hour: "9", minute: "00", pm: false }) }
    }
}
