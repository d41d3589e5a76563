import QtQuick
import Pelk.FirstRun
import "recorded/account.js" as Account

// The name being set up: the busy key, the wait line, the field and Back switched off.
Shown {
    id: room
    founding: true
    at: "setUp"
    cardWidth: 400
    card: Component { NameCard { name: Account.nameWorking; act: room.act } }
}
