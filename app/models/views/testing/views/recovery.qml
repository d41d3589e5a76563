import QtQuick
import Pelk.Design
import Pelk.Models

// The Recovery Kit callout and the entry in each of its phases, for people to look at: the callout
// wide and narrow; the entry empty, typed (with the real model), opening slowly, refused, opened
// with and without drives still closed, and with the helper silent. The staged models stand for a
// RecoverModel in a phase the picture cannot wait for.
Item {
    id: root
    component Staged: QtObject {
        property int phase: RecoverModel.Typing
        property string typed: ""
        property int typedCount: 0
        readonly property bool canOpen: typedCount > 0 && phase !== RecoverModel.Opening
        property bool slow: false
        property string sentence: ""
        property string openedLine: ""
        property string stillClosedLine: ""
        readonly property string silentLine: "PELK DRIVE's helper isn't answering, so nothing was tried. Your files weren't touched. Quit and reopen PELK DRIVE, then try again."
        function open() {}
        function retype() {}
    }
    component Card: Rectangle {
        default property alias content: holder.data
        width: 352
        height: holder.childrenRect.height + 32
        radius: Tokens.metrics.rCard
        color: Environment.palette.surface
        border.width: 1
        border.color: Environment.palette.edge
        Item { id: holder; x: 16; y: 16; width: 320 }
    }

    Grid {
        x: 16
        y: 16
        columns: 3
        spacing: 16
        Card { RecoverCallout { width: 320; closed: 1 } }
        Card { RecoverCallout { width: 280; closed: 12 } }
        Card { RecoveryKeyEntry { width: 320; model: Staged { } } }
        Card { RecoveryKeyEntry { width: 320; model: RecoverModel { typed: "2000Y-00000-0000" } } }
        Card { RecoveryKeyEntry { width: 320; model: Staged { phase: RecoverModel.Opening; typed: "2000Y-00000-00000-00000-00000-00000-0016K"; typedCount: 35; slow: true } } }
        Card { RecoveryKeyEntry { width: 320; model: Staged { phase: RecoverModel.Refused; sentence: "That key doesn't open the drives on this device. If you made a newer Recovery Kit, use that one. Your files weren't touched." } } }
        Card { RecoveryKeyEntry { width: 320; model: Staged { phase: RecoverModel.Opened; openedLine: "You're back in. Your files weren't touched. 1 drive is open on this device."; stillClosedLine: "1 drive on this device is closed. They need a different key." } } }
        Card { RecoveryKeyEntry { width: 320; model: Staged { phase: RecoverModel.Opened; openedLine: "You're back in. Your files weren't touched. 2 drives are open on this device." } } }
        Card { RecoveryKeyEntry { width: 320; model: Staged { phase: RecoverModel.Unreachable } } }
    }
}
