import QtQuick
import QtQuick.Layouts
import Pelk.Account
import Pelk.Design
import Pelk.People

// The fresh sign-in's sheet for people to look at, each over a page of text on the window's
// ground as the window floats it: waiting for the person, the browser's wait, a failure with a
// long sentence, then the first again with its keys drawn hovered and pressed, and a long title.
// Draw at 1120x1160.
Grid {
    columns: 2

    component Asked: Rectangle {
        id: asked
        property int phase: FreshSignIn.Ask
        property string failure: ""
        property string title: "Sign in again to make Bo Lindqvist an Admin"
        width: 560
        height: 380
        color: Environment.palette.bg
        clip: true
        Column {
            x: 24
            y: 20
            spacing: 6
            Repeater {
                model: 14
                Text {
                    text: "Studio \u00B7 Plans 2 \u00B7 Dailies \u00B7 Edit Bay \u00B7 Archive " + index
                    color: Environment.palette.ink2
                    font: Tokens.textStyle("body")
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            color: Environment.palette.overlayScrim
        }
        FreshSignInSheet {
            anchors.centerIn: parent
            title: asked.title
            phase: asked.phase
            failure: asked.failure
        }
    }

    Asked {}
    Asked { phase: FreshSignIn.SigningIn }
    Asked {
        phase: FreshSignIn.Failed
        failure: "That was a different account. Sign in as ana.lindqvist-moreau@studio-example.test. Nothing changed."
    }
    Asked { Environment.interactionShown: Environment.Hover }
    Asked { Environment.interactionShown: Environment.Pressed }
    Asked { title: "Sign in again to make \u0645\u0631\u064A\u0645 \u0627\u0644\u062D\u0633\u064A\u0646\u064A (Maryam Al-Husseini), who runs the Dailies and Archive drives, an Admin" }
}
