import QtQuick
import Pelk.FirstRun
import Pelk.Mounting

// The welcome of a person who joined by invitation, offline, the organisation named in a right-to-left script.
Shown {
    id: room
    at: ""
    cardWidth: 400
    card: Component {
        JoinedWelcome {
            act: room.act
            pitch: DriveColours.source("Pitch")
            joined: ({ case: "offline", org: "שלום סטודיו" })
        }
    }
}
