import QtQuick
import Pelk.Design
import Pelk.MainWindow

// A folder's verbs, side by side 8 apart: "Open in Files" always, showing the folder through the
// window's reveal with no item (its help warns of the mount when the page's drive is not mounted);
// inside a folder (a trail below the root) "Share", which runs `share`, or while the window
// announces sharing for later, stands disabled behind "Coming soon" with the row's help saying
// that nothing was shared. At the drive's root there is no Share.
//
// `page` is { drive: { id, name, mounted } or null, trail: [{ id, name }] }.
Row {
    id: verbs
    property var page
    property WindowActions act: null
    signal share()

    readonly property bool inFolder: !!page && !!page.trail && page.trail.length > 0
    readonly property bool unmounted: !!page && !!page.drive && !page.drive.mounted
    readonly property bool shareSoon: act !== null && act.shareSoon

    spacing: 8

    Key {
        objectName: "openInFiles"
        anchors.verticalCenter: parent.verticalCenter
        symbol: "folder"
        title: "Open in Files"
        help: verbs.unmounted ? "Mounts the drive first, then opens it in Files" : ""
        onClicked: if (verbs.act) verbs.act.reveal(undefined)
    }
    Key {
        objectName: "share"
        anchors.verticalCenter: parent.verticalCenter
        visible: verbs.inFolder && !verbs.shareSoon
        symbol: "link"
        title: "Share"
        onClicked: verbs.share()
    }
    Row {
        objectName: "shareSoon"
        anchors.verticalCenter: parent.verticalCenter
        visible: verbs.inFolder && verbs.shareSoon
        spacing: 8
        readonly property string help: "Share links arrive in a later version. Nothing was shared."
        ComingSoonLabel {
            objectName: "soonLabel"
            soon: true
            spacing: 8
            Key { objectName: "soonShare"; symbol: "link"; title: "Share"; onClicked: verbs.share() }
        }
        HoverHandler { id: soonHover }
        HelpTip { objectName: "soonTip"; text: parent.help; shown: soonHover.hovered }
    }
}
