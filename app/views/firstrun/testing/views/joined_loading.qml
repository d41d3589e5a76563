import QtQuick
import Pelk.FirstRun
import Pelk.Mounting

// The welcome of a person who joined by invitation, while the drives of the organisation load.
Shown {
    id: room
    at: ""
    cardWidth: 400
    card: Component {
        JoinedWelcome {
            act: room.act
            pitch: DriveColours.source("Pitch")
            joined: ({ case: "loading", org: "Acme" })
        }
    }
}
