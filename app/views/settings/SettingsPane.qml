import QtQuick
import Pelk.Design
import Pelk.Settings

// The settings place: the sidebar of its four sections beside the page of the selected one. The
// pages live above this module, so each comes as a Component in `pages` (keyed by the section's
// raw name: "general", "storage", "updates", "support"); `page`, when given, stands in for the
// section's page while the sidebar keeps its selection. A click in the sidebar asks for its
// section through `sectionAsked`; `section` follows whoever keeps it (the navigator).
Item {
    id: pane
    property string section: "general"
    property var pages: ({})
    property Component page: null
    signal sectionAsked(string section)

    readonly property var sections: [
        { value: "general", title: "General", symbol: "gearshape" },
        { value: "storage", title: "Storage", symbol: "internaldrive" },
        { value: "updates", title: "Updates", symbol: "arrow.triangle.2.circlepath" },
        { value: "support", title: "Support", symbol: "questionmark.circle" }
    ]
    readonly property Component shown: page ? page : (pages[section] || null)

    PlaceNav {
        id: nav
        objectName: "settingsNav"
        x: 8
        y: 8
        height: Math.min(implicitHeight, pane.height - 16)
        title: "Settings"
        items: pane.sections
        selection: pane.section
        onSelected: value => pane.sectionAsked(value)
    }
    Loader {
        id: pageSlot
        objectName: "settingsPage"
        anchors.left: nav.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        sourceComponent: pane.shown
    }
}
