import QtQuick
import Pelk.FirstRun

// The storage choice when no disk could be read: the warning naming this computer's disk, and its
// Use key.
Shown {
    id: room
    at: "storage"
    cardWidth: 512
    card: Component {
        StorageCard {
            act: room.act
            storage: ({
                usable: [],
                unusable: [],
                thisDevice: { id: "/", name: "Computer", external: false },
                unreadable: true
            })
        }
    }
}
