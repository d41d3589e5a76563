import QtQuick
import Pelk.Design

// The door, the first card a signed-out person sees: the Pitch drive, the wordmark and what signing
// in gives; the account's note when there is one; "Sign in", or "Continue as" the account last
// signed in here with "Use a different account" under it; and the invitation footnote. Return
// presses the main key; Escape does nothing here.
FRCard {
    id: door
    // Absent (undefined) or the text.
    property var lastAccount: undefined
    property var note: undefined
    property url pitch
    property FRActions act: null
    readonly property bool returning: lastAccount !== undefined && lastAccount !== null

    hero: Component { FRHero { image: door.pitch } }
    footnote: "PELK DRIVE is invite-only for now. Sign in with the email your invite was sent to."

    FRHeading {
        mark: Wordmark.Drive
        lead: "Sign in with your PELK account to reach your organization's drives from this device."
    }
    FRLine {
        objectName: "note"
        visible: door.note !== undefined && door.note !== null
        text: visible ? door.note : ""
        kind: FRLine.Warn
    }

    keys: FRKeys {
        FRKey {
            objectName: "primaryKey"
            text: door.returning ? "Continue as " + door.lastAccount : "Sign in"
            onClicked: door.returning ? door.act.continueAs(door.lastAccount) : door.act.signIn()
        }
        quiet: [
            FRQuiet {
                objectName: "differentAccount"
                visible: door.returning
                title: "Use a different account"
                onRun: door.act.signIn()
            }
        ]
    }
}
