import QtQuick
import Pelk.Design

// Where a window's confirmations appear: over everything inside its parent, the host's question as
// a ConfirmCard in a ModalOverlay (dismissing it answers "cancel"), and above that any card a page
// set as the host's `sheet` (dismissing it clears the sheet). Views inside reach `host` as the
// confirmation host they ask.
Item {
    id: hosting
    property ConfirmHost host: ConfirmHost {}

    anchors.fill: parent
    z: 100

    ModalOverlay {
        objectName: "questionOverlay"
        shown: hosting.host.confirm !== null
        close: function() { hosting.host.answer("cancel") }
        ConfirmCard {
            objectName: "confirmCard"
            confirm: hosting.host.confirm || ({})
            busy: hosting.host.busy
            typed: hosting.host.typed
            onTypedEdited: (text) => hosting.host.typed = text
            answer: function(choice) { hosting.host.answer(choice) }
        }
    }
    ModalOverlay {
        objectName: "sheetOverlay"
        shown: hosting.host.sheet !== null
        close: function() { hosting.host.sheet = null }
        Loader { sourceComponent: hosting.host.sheet }
    }
}
