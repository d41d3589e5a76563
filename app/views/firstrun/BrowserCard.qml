import QtQuick
import Pelk.Design

// The wait while the sign-in runs in the browser: the door's picture, heading and footnote, a
// waiting line (the offline line when the account has one), the busy "Signing in" key and
// "Cancel", which Escape presses.
FRCard {
    id: browser
    property var offline: undefined
    property url pitch
    property FRActions act: null

    hero: Component { FRHero { image: browser.pitch } }
    footnote: "PELK DRIVE is invite-only for now. Sign in with the email your invite was sent to."

    FRHeading {
        mark: Wordmark.Drive
        lead: "Sign in with your PELK account to reach your organization's drives from this device."
    }
    FRLine {
        objectName: "status"
        text: browser.offline !== undefined && browser.offline !== null ? browser.offline
                                                                         : "Finish signing in in your browser."
        kind: FRLine.Wait
    }

    keys: FRKeys {
        FRBusyKey {
            objectName: "busyKey"
            title: "Signing in"
        }
        quiet: [
            FRQuiet {
                id: cancelKey
                objectName: "cancel"
                title: "Cancel"
                onRun: browser.act.cancel()
                Shortcut {
                    sequence: "Escape"
                    onActivated: cancelKey.run()
                }
            }
        ]
    }
}
