import QtQuick
import Pelk.Design
import Pelk.MainWindow

// A folder page's header: the page header with the drive's picture at the drive's root and
// `symbol` inside a folder, the page's title and line, and the folder's verbs at its trailing end.
// A right click opens the drive's menu (Open in Files, Share inside a folder, Drive settings);
// a page without a drive has no menu.
//
// `page` is { drive: { id, name, mounted, image } or null, trail: [{ id, name }], title, line }.
Item {
    id: header
    property var page
    property string symbol: "folder"
    property WindowActions act: null
    signal share()

    readonly property bool atRoot: !page || !page.trail || page.trail.length === 0
    // Built when the page or the actions change; each entry acts on the page as it was then.
    readonly property var menuEntries: act !== null && page ? act.driveMenu(page, function() { header.share() }) : []
    readonly property alias pageHeader: pageHeader
    readonly property alias verbs: verbs
    readonly property alias menu: menu

    implicitWidth: pageHeader.implicitWidth
    implicitHeight: pageHeader.implicitHeight

    PageHeader {
        id: pageHeader
        objectName: "pageHeader"
        anchors.fill: parent
        drive: header.atRoot && header.page && header.page.drive ? header.page.drive : null
        symbol: header.symbol
        title: header.page && header.page.title ? header.page.title : ""
        line: header.page && header.page.line ? header.page.line : ""

        FolderVerbs {
            id: verbs
            objectName: "verbs"
            page: header.page
            act: header.act
            onShare: header.share()
        }
    }

    TapHandler {
        objectName: "menuTap"
        enabled: header.menuEntries.length > 0
        acceptedButtons: Qt.RightButton
        onTapped: (point) => {
            menu.entries = header.menuEntries
            menu.popup(point.position.x, point.position.y)
        }
    }
    EntryMenu {
        id: menu
        objectName: "menu"
    }
}
