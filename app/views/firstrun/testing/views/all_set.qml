import QtQuick
import Pelk.FirstRun
import Pelk.Mounting

// The end of the first run with a drive ready and two more, on the disk chosen for it.
Shown {
    id: room
    at: ""
    cardWidth: 400
    card: Component {
        AllSetCard {
            act: room.act
            pitch: DriveColours.source("Pitch")
            allSet: ({ drive: "Footage", more: 2, colour: "Cobalt", disk: "Studio SSD", free: 1500000000000,
                       canMake: true, tourOpening: false })
        }
    }
}
