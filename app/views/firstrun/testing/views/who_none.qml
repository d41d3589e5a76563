import QtQuick
import Pelk.Account
import Pelk.FirstRun

// Whom the organisation is for, nothing chosen: both options open, Continue switched off.
Shown {
    id: room
    founding: true
    at: "setUp"
    cardWidth: 512
    card: Component { WhoCard { kind: AccountModel.NoKind; act: room.act } }
}
