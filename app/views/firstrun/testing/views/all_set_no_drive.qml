import QtQuick
import Pelk.FirstRun
import Pelk.Mounting

// The end of a first run that founded an organisation and has no drive yet: its name is ready,
// and Make a drive.
Shown {
    id: room
    at: ""
    founding: true
    cardWidth: 400
    card: Component {
        AllSetCard {
            act: room.act
            pitch: DriveColours.source("Pitch")
            allSet: ({ more: 0, founded: "Studio Nord · Post-production and Colour", canMake: true, tourOpening: false })
        }
    }
}
