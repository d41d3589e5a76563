import QtQuick
import Pelk.FirstRun
import Pelk.Mounting

// The welcome of a person who joined by invitation, as a guest of one drive until a time.
Shown {
    id: room
    at: ""
    cardWidth: 400
    card: Component {
        JoinedWelcome {
            act: room.act
            pitch: DriveColours.source("Pitch")
            joined: ({ case: "guest", drive: "Footage", until: "Mar 5 at 2:05 PM" })
        }
    }
}
