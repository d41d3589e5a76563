import QtQuick
import Pelk.Account
import Pelk.Settings

// The fresh sign-in's sheet floated over everything while `fresh` (the application's FreshSignIn)
// asks: its keys run the question's sign-in and cancel; a click on the scrim closes it as the
// question allows (not while the browser sign-in runs). While it fades out it keeps what it last
// showed.
ModalOverlay {
    id: overlay
    objectName: "freshSignInOverlay"
    property QtObject fresh: null
    readonly property bool asking: !!(fresh && fresh.asking)
    property string shownTitle
    property int shownPhase: FreshSignIn.Ask
    property string shownFailure

    Binding { target: overlay; property: "shownTitle"; value: overlay.fresh ? overlay.fresh.title : ""; when: overlay.asking; restoreMode: Binding.RestoreNone }
    Binding { target: overlay; property: "shownPhase"; value: overlay.fresh ? overlay.fresh.phase : FreshSignIn.Ask; when: overlay.asking; restoreMode: Binding.RestoreNone }
    Binding { target: overlay; property: "shownFailure"; value: overlay.fresh ? overlay.fresh.failure : ""; when: overlay.asking; restoreMode: Binding.RestoreNone }

    shown: asking
    close: function() { overlay.fresh.overlayClosed() }
    onAskingChanged: if (asking) sheet.forceActiveFocus()

    FreshSignInSheet {
        id: sheet
        title: overlay.shownTitle
        phase: overlay.shownPhase
        failure: overlay.shownFailure
        signIn: function() { overlay.fresh.startSignIn() }
        cancel: function() { overlay.fresh.cancel() }
    }
}
