import QtQuick
import Pelk.FirstRun
import Pelk.Mounting
import "recorded/account.js" as Account

// The refusal of an e-mail that was not invited.
Shown {
    id: room
    at: "signIn"
    cardWidth: 400
    card: Component { NotInvitedCard { line: Account.notInvitedLine; pitch: DriveColours.source("Pitch"); act: room.act } }
}
