import QtQuick
import Pelk.Design
import Pelk.Palette

// The palette window's content: the palette's view over its controller, whose state it shows and
// whose actions it calls. The window says whether a compositor draws what lies behind it.
Item {
    id: root
    required property PaletteController controller
    property bool composited: true
    readonly property alias view: view

    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight

    PaletteView {
        id: view
        width: root.width
        query: root.controller.query
        sections: root.controller.sections
        note: root.controller.note
        searching: root.controller.searching
        nothing: root.controller.nothing
        selection: root.controller.selection
        hotkeyText: root.controller.hotkeyText
        presented: root.controller.presented
        composited: root.composited
        onQueryEdited: function(text) { root.controller.query = text }
        onSelectionPicked: function(index) { root.controller.selection = index }
        onOpen: function(index) { root.controller.openRow(index) }
        onClose: root.controller.hide()
        onExited: root.controller.exited()
    }
}
