import QtQuick
import Pelk.FirstRun
import Pelk.Mounting
import "recorded/account.js" as Account

// The door with the account last signed in here and the account's note, in the plain pitch room.
Shown {
    id: room
    at: "signIn"
    cardWidth: 400
    card: Component {
        DoorCard { lastAccount: Account.lastAccount; note: Account.sessionNote; pitch: DriveColours.source("Pitch"); act: room.act }
    }
}
