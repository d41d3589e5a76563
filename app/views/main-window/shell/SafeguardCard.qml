import QtQuick
import Pelk.Settings

// The open safeguard question over the whole window: the settings' confirmation card on its modal
// overlay, its name field bound to the safeguards' typed name, its answers (and a click on the
// scrim or Escape, which cancel) handed to `alerts`, the window's WindowAlerts. While it fades out
// it keeps the question it last showed.
ModalOverlay {
    id: overlay
    objectName: "safeguardOverlay"
    property QtObject alerts: null
    readonly property bool asking: !!(alerts && alerts.asking)
    property var shownConfirm: ({})

    Binding {
        target: overlay
        property: "shownConfirm"
        value: overlay.alerts ? overlay.alerts.confirm : ({})
        when: overlay.asking
        restoreMode: Binding.RestoreNone
    }

    shown: asking
    close: function() { overlay.alerts.answer("cancel") }

    ConfirmCard {
        objectName: "safeguardCard"
        confirm: overlay.shownConfirm
        typed: overlay.alerts ? overlay.alerts.typed : ""
        onTypedEdited: (text) => overlay.alerts.typed = text
        answer: function(choice) { overlay.alerts.answer(choice) }
    }
}
