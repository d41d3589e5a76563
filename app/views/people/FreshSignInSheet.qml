import QtQuick
import QtQuick.Layouts
import Pelk.Account
import Pelk.Design
import Pelk.Settings

// The question of a fresh sign-in, on the design system's glass: the lock tile, the caller's
// `title`, why it is asked, then by `phase` nothing (FreshSignIn.Ask), the browser's wait with a
// spinner (SigningIn), or the failure's sentence as a warning (Failed); and Cancel (also Escape,
// in every phase) beside the main key, "Sign in again", which reads "Signing in…" and is disabled
// while the browser sign-in runs. `signIn` and `cancel` are the keys' actions.
FluidGlass {
    id: sheet
    objectName: "freshSignInSheet"
    property string title
    property int phase: FreshSignIn.Ask
    property string failure
    property var signIn: function() {}
    property var cancel: function() {}
    readonly property var palette_: Environment.palette
    readonly property bool signingIn: phase === FreshSignIn.SigningIn

    width: 480
    implicitHeight: column.implicitHeight + 48
    height: implicitHeight
    radius: 12
    Accessible.role: Accessible.Dialog
    Accessible.name: title
    // Escape is the Cancel key's, whatever the phase, before the overlay's own way out.
    Keys.onEscapePressed: sheet.cancel()

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 12
        Well {
            objectName: "lockTile"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 10
            Accessible.ignored: true
            Symbol {
                anchors.centerIn: parent
                name: "lock"
                font: Tokens.textStyle("title3")
                color: sheet.palette_.ink
                Accessible.ignored: true
            }
        }
        Text {
            objectName: "freshSignInTitle"
            Layout.fillWidth: true
            text: sheet.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Tokens.textStyle("title3").family
            font.pixelSize: Tokens.textStyle("title3").pixelSize
            font.weight: Font.Medium
            color: sheet.palette_.ink
        }
        Text {
            objectName: "freshSignInWhy"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Admins can change everyone\u2019s access, so PELK DRIVE asks for a sign-in from the last 10 minutes. Your browser opens to sign in, then you come back here and it finishes."
            wrapMode: Text.Wrap
            font: Tokens.textStyle("body")
            color: sheet.palette_.ink2
        }
        RowLayout {
            objectName: "freshSignInWaiting"
            visible: sheet.signingIn
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            spacing: 8
            Spinner {
                side: 14
                Accessible.ignored: true
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Finish signing in in your browser\u2026"
                wrapMode: Text.Wrap
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink2
            }
        }
        NoticeLine {
            objectName: "freshSignInFailure"
            visible: sheet.phase === FreshSignIn.Failed
            Layout.fillWidth: true
            text: sheet.failure
            tone: "warning"
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            KeyButton {
                objectName: "freshSignInCancel"
                text: "Cancel"
                Accessible.name: text
                onClicked: sheet.cancel()
            }
            KeyButton {
                objectName: "freshSignInMain"
                text: sheet.signingIn ? "Signing in\u2026" : "Sign in again"
                Accessible.name: text
                prominent: true
                enabled: !sheet.signingIn
                onClicked: sheet.signIn()
            }
        }
    }
}
