import QtQuick
import Pelk.FirstRun
import Pelk.Mounting
import "recorded/account.js" as Account

// "You're in." for the organisation that approved this computer.
Shown {
    id: room
    at: "approval"
    cardWidth: 400
    card: Component { ApprovedCard { org: Account.approvedOrg; pitch: DriveColours.source("Pitch"); act: room.act } }
}
