import QtQuick
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// The move card of a drive's On this device tab in each state, at the width of the tab's content:
// checking; too little room; refused; no permission; ready with the daemon's note; moving with
// minutes left; paused with its sentence and an away source to let go of; cancelled while the
// files go back, and settled; failed; done; the storage disk away, with saves waiting, in both of
// its forms; an answer's warning line; and narrow with a right-to-left drive name and a long disk
// name. Draw at 1440x1300.
Grid {
    id: pictures
    columns: 2
    spacing: 0

    readonly property real gb: 1000000000

    component Picture: Rectangle {
        id: picture
        property var move: ({})
        property string drive: "Footage"
        property string from: "Home"
        property int cardWidth: 680
        property var outcome: null
        width: 720
        height: card.height + 40
        color: Environment.palette.bg
        DriveScene { id: scene }
        StorageLocationMove {
            id: card
            x: 20
            y: 20
            width: picture.cardWidth
            state: DriveSamples.drive({ move: picture.move }).move
            drive: picture.drive
            from: picture.from
            service: scene.service
            driveID: "d-1"
            outcome: picture.outcome
        }
    }

    Picture { move: ({ kind: "checking", disk: "Spare" }) }
    Picture { move: ({ kind: "notEnoughSpace", disk: "Spare", needed: 184 * pictures.gb, free: 42.5 * pictures.gb }) }
    Picture {
        move: ({ kind: "unsupported", disk: "Stick",
                 why: "Stick is formatted as exFAT, which can\u2019t keep files offline safely. Choose a disk formatted as ext4." })
    }
    Picture { move: ({ kind: "needsPermission", disk: "Spare" }) }
    Picture {
        move: ({ kind: "ready", disk: "Spare", bytes: 184 * pictures.gb,
                 note: "Spare is a USB disk: moving takes longer than between disks inside this device." })
    }
    Picture { move: ({ kind: "moving", disk: "Spare", done: 61.3 * pictures.gb, total: 184 * pictures.gb, minutesLeft: 12 }) }
    Picture {
        move: ({ kind: "moving", disk: "Spare", done: 150 * pictures.gb, total: 184 * pictures.gb, letGo: "Old Disk",
                 waiting: "Paused. Plug in Old Disk to finish moving the files still on it." })
    }
    Picture { move: ({ kind: "cancelled", back: "Home", done: 30 * pictures.gb, total: 90 * pictures.gb }) }
    Picture { move: ({ kind: "cancelled", back: "Home", done: 90 * pictures.gb, total: 90 * pictures.gb, settled: true }) }
    Picture {
        move: ({ kind: "failed", from: "Home",
                 why: "Spare went away before the move began. Plug it in and choose it again." })
    }
    Picture { move: ({ kind: "done", disk: "Spare" }) }
    Picture { move: ({ kind: "away", disk: "Archive", waitingFiles: 3, waitingBytes: 1.2 * pictures.gb }) }
    Picture { move: ({ kind: "away", disk: "Archive", waitingFiles: 1, waitingBytes: 2400000, usingThisDevice: true }) }
    Picture {
        move: ({ kind: "ready", disk: "Spare", bytes: 7 * pictures.gb })
        outcome: GeneralTabRules.failed("Plug in the disk you want, and it shows up here to choose. Nothing moved.")
    }
    Picture {
        drive: "\u05d0\u05e8\u05db\u05d9\u05d5\u05df \u05d4\u05e6\u05d9\u05dc\u05d5\u05de\u05d9\u05dd \u05e9\u05dc \u05d4\u05e1\u05d8\u05d5\u05d3\u05d9\u05d5"
        from: "\u05d3\u05d9\u05e1\u05e7 \u05d4\u05d1\u05d9\u05ea"
        cardWidth: 460
        move: ({ kind: "moving", disk: "Studio archive disk with a very long name indeed", done: 20 * pictures.gb,
                 total: 184 * pictures.gb,
                 letGo: "\u05d3\u05d9\u05e1\u05e7 \u05d4\u05d2\u05d9\u05d1\u05d5\u05d9 \u05d4\u05d9\u05e9\u05df \u05e9\u05dc \u05d4\u05e1\u05d8\u05d5\u05d3\u05d9\u05d5",
                 waiting: "Paused. Plug in \u05d3\u05d9\u05e1\u05e7 \u05d4\u05d2\u05d9\u05d1\u05d5\u05d9 \u05d4\u05d9\u05e9\u05df \u05e9\u05dc \u05d4\u05e1\u05d8\u05d5\u05d3\u05d9\u05d5 to finish moving the files still on it." })
    }
}
