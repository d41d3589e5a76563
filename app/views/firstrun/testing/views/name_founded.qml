import QtQuick
import Pelk.FirstRun
import "recorded/account.js" as Account

// Founded but not signed in: Finish signing in, with the done line naming the organisation.
Shown {
    id: room
    founding: true
    at: "setUp"
    cardWidth: 400
    card: Component { NameCard { name: Account.nameFounded; act: room.act } }
}
