import QtQuick
import Pelk.FirstRun
import Pelk.Mounting

// The welcome of a person who joined by invitation, as a member, with four drives in their three
// colours in turn, one name cut short in the middle.
Shown {
    id: room
    at: ""
    cardWidth: 400
    card: Component {
        JoinedWelcome {
            act: room.act
            pitch: DriveColours.source("Pitch")
            joined: ({ case: "member", org: "Acme",
                       drives: ["Footage", "Grade and conform — reel 12 final", "Sound", "Stills"] })
        }
    }
}
