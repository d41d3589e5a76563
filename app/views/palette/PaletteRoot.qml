import QtQuick
import Pelk.Design
import Pelk.Palette

// The palette window's content: the palette's view over its controller, whose state it shows and
// whose actions it calls.
Item {
    id: root
    required property PaletteController controller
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
        onQueryEdited: function(text) { root.controller.query = text }
        onSelectionPicked: function(index) { root.controller.selection = index }
        onOpen: function(index) { root.controller.openRow(index) }
        onClose: root.controller.hide()
        onExited: root.controller.exited()
    }
}
