import QtQuick
import Pelk.Design

// A sheet whose view is made elsewhere, loaded from `view` (the address the window's sheets give
// for the view's name, empty while no module provides it); without one, an empty panel of the
// sheet's size stands on the scrim, named `name` ("ShareSheet", "InviteSheet", "TransferSheet").
// The view is handed the sheet's `fields` and the window's `sheets` (its sends and its close).
Loader {
    id: named
    required property string name
    property url view
    property var fields: ({})
    property QtObject sheets: null
    readonly property Component made: view.toString() !== "" ? Qt.createComponent(view) : null

    sourceComponent: made !== null ? made : emptyPanel
    onLoaded: {
        if (made === null) return
        if ("fields" in item) item.fields = Qt.binding(() => named.fields)
        if ("sheets" in item) item.sheets = Qt.binding(() => named.sheets)
    }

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
