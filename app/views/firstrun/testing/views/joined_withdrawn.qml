import QtQuick
import Pelk.FirstRun
import Pelk.Mounting

// The welcome of a person who joined by invitation, when the invite was withdrawn: Contact Ana and Close.
Shown {
    id: room
    at: ""
    cardWidth: 400
    card: Component {
        JoinedWelcome {
            act: room.act
            pitch: DriveColours.source("Pitch")
            joined: ({ case: "withdrawn", inviter: "Ana" })
        }
    }
}
