import QtQuick
import Pelk.Account
import Pelk.FirstRun
import "recorded/account.js" as Account

// Whom the organisation is for, the business chosen, over the film's still.
Shown {
    id: room
    founding: true
    at: "setUp"
    cardWidth: 512
    film: Account.still
    card: Component { WhoCard { kind: Account.whoKind; act: room.act } }
}
