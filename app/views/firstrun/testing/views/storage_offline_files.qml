import QtQuick
import Pelk.FirstRun

// The storage choice with offline files found on the external disk, offered for reuse.
Shown {
    id: room
    at: "storage"
    cardWidth: 512
    card: Component {
        StorageCard {
            act: room.act
            storage: ({
                usable: [
                    { id: "/", name: "Computer", external: false, free: 300000000000, total: 512000000000 },
                    { id: "/media/u/Ext", name: "Studio SSD", external: true, free: 1500000000000, total: 2000000000000 }
                ],
                unusable: [],
                selected: { id: "/media/u/Ext", name: "Studio SSD", external: true, free: 1500000000000, total: 2000000000000 },
                thisDevice: { id: "/", name: "Computer", external: false, free: 300000000000, total: 512000000000 },
                recommended: "/media/u/Ext",
                unreadable: false,
                offlineFiles: { disk: "Studio SSD", bytes: 48200000000 }
            })
        }
    }
}
