import QtQuick
import Pelk.Design

// A sheet whose view is made elsewhere, loaded by the name of that view ("ShareSheet",
// "InviteSheet", "TransferSheet") from where it will be; while no module provides it, an empty
// panel of the sheet's size stands on the scrim. The view is handed the sheet's `fields`.
Loader {
    id: named
    required property string name
    property var fields: ({})

    // Where each view will be found.
    readonly property var places: ({
        ShareSheet: "qrc:/qt-project.org/imports/Pelk/Share/ShareSheet.qml",
        InviteSheet: "qrc:/qt-project.org/imports/Pelk/Team/InviteSheet.qml",
        TransferSheet: "qrc:/qt-project.org/imports/Pelk/Team/TransferSheet.qml"
    })
    readonly property Component view: {
        const place = places[name]
        if (place === undefined) return null
        const made = Qt.createComponent(place)
        return made.status === Component.Ready ? made : null
    }

    sourceComponent: view !== null ? view : emptyPanel
    onLoaded: if (view !== null && "fields" in item) item.fields = Qt.binding(() => named.fields)

    Component {
        id: emptyPanel
        Rectangle {
            objectName: "emptySheet"
            readonly property string sheetName: named.name
            implicitWidth: 520
            implicitHeight: 360
            radius: 12
            color: Environment.palette.surface
            border.color: Environment.palette.edge
        }
    }
}
