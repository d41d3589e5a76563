import QtQuick
import Pelk.FirstRun
import Pelk.Mounting
import "recorded/account.js" as Account

// The wait for the browser while offline.
Shown {
    id: room
    at: "signIn"
    cardWidth: 400
    card: Component { BrowserCard { offline: Account.signInOffline; pitch: DriveColours.source("Pitch"); act: room.act } }
}
