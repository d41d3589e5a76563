import QtQuick
import Pelk.Design

// The refusal of an e-mail that was not invited: the Pitch drive, "PELK DRIVE is invite-only right
// now." over the account's sentence, "Request access" (Return), and "Use a different email" beside
// "Close" (Escape).
FRCard {
    id: refused
    property string line
    property url pitch
    property FRActions act: null

    hero: Component { FRHero { image: refused.pitch } }

    FRHeading {
        title: "PELK DRIVE is invite-only right now."
        lead: refused.line
    }

    keys: FRKeys {
        FRKey {
            objectName: "primaryKey"
            text: "Request access"
            onClicked: refused.act.requestAccess()
        }
        quiet: [
            FRQuiet {
                objectName: "differentEmail"
                title: "Use a different email"
                onRun: refused.act.differentEmail()
            },
            FRQuiet {
                id: closeKey
                objectName: "close"
                title: "Close"
                onRun: refused.act.closeNotInvited()
                Shortcut {
                    sequence: "Escape"
                    onActivated: closeKey.run()
                }
            }
        ]
    }
}
