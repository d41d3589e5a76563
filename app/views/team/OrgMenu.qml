import QtQuick
import Pelk.Design

// A pull-down menu of an organization tab: a key at its natural size labelled with the current
// choice, which opens the list of `items` ({label, value, enabled}) below it; choosing one hands its
// value to `picked`. The label is what a screen reader reads, with `name` (the row it stands in).
KeyButton {
    id: menuKey
    property string label: ""
    property string name: ""
    property var items: []
    signal picked(var value)

    text: label
    wide: false
    Accessible.name: name !== "" ? name + ": " + label : label
    onClicked: menu.popup(0, height)

    ContextMenu {
        id: menu
        entries: (menuKey.items || []).map(function(it, i) {
            return { id: "choice" + i, title: it.label, symbol: "", enabled: it.enabled !== false,
                     destructive: false, isDivider: false, shortcut: "",
                     run: function() { menuKey.picked(it.value) } }
        })
    }
}
