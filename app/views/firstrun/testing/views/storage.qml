import QtQuick
import Pelk.FirstRun

// The storage choice: this computer's disk short of room, a larger external recommended, and a
// read-only disk that cannot be used.
Shown {
    id: room
    at: "storage"
    cardWidth: 512
    card: Component {
        StorageCard {
            act: room.act
            storage: ({
                usable: [
                    { id: "/", name: "Computer", external: false, free: 99999999999, total: 512000000000 },
                    { id: "/media/u/Ext", name: "Studio SSD", external: true, free: 1500000000000, total: 2000000000000 }
                ],
                unusable: [
                    { id: "/media/u/Old", name: "Archive", external: true, free: 1000000000, total: 500000000000,
                      unusable: "It's read-only, so nothing can be kept on it." }
                ],
                selected: { id: "/media/u/Ext", name: "Studio SSD", external: true, free: 1500000000000, total: 2000000000000 },
                thisDevice: { id: "/", name: "Computer", external: false, free: 99999999999, total: 512000000000 },
                recommended: "/media/u/Ext",
                unreadable: false
            })
        }
    }
}
