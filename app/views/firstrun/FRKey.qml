import QtQuick
import Pelk.Design

// A card's primary key: the prominent wide key; as the screen's default action it answers Return
// (and Enter) while it is enabled and shown.
KeyButton {
    id: key
    property bool isDefault: true
    prominent: true
    wide: true
    Accessible.name: text

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: key.isDefault && key.enabled && key.visible
        onActivated: key.clicked()
    }
}
