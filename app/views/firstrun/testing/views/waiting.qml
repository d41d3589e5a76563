import QtQuick
import Pelk.FirstRun
import "recorded/account.js" as Account

// The wait for approval with its code, on the film's still when there is one.
Shown {
    id: room
    at: "approval"
    cardWidth: 512
    film: Account.still
    card: Component { WaitingCard { waiting: Account.waiting; act: room.act } }
}
