import QtQuick

// The window's root over the listed drive with its alert column in each state: the sign-in ended,
// a safeguard's refusal with Dismiss, the drive refused by the service (its device removed), the
// disk almost full, the file manager extension switched off, and all of them at once. Render at
// 1280x2880.
Column {
    id: pictures
    readonly property string refusal: "This button asked the wrong question, so nothing ran. Collect diagnostics and send them to us."
    readonly property var revoked: ({ state: "denied", refusal: "deviceRevoked",
                                      reason: "403 device_revoked: this device was removed from the organization" })
    readonly property string low: "Data is almost full (6 GB free). Below 5 GB, PELK DRIVE can't take new saves. Free up space to keep saving."

    ListedRoot { height: 480; clip: true; alerts: StandInAlerts { shown: true; sessionEnded: true } }
    ListedRoot { height: 480; clip: true; alerts: StandInAlerts { shown: true; refusal: pictures.refusal } }
    ListedRoot { height: 480; clip: true; alerts: StandInAlerts { shown: true; reachFields: pictures.revoked } }
    ListedRoot { height: 480; clip: true; alerts: StandInAlerts { shown: true; roomMessage: pictures.low } }
    ListedRoot { height: 480; clip: true; alerts: StandInAlerts { shown: true; extensionOff: true } }
    ListedRoot {
        clip: true
        height: 480
        alerts: StandInAlerts {
            shown: true
            reachFields: ({ state: "denied", refusal: "notThisOrg", reason: "403 not_this_org" })
            sessionEnded: true
            refusal: pictures.refusal
            roomMessage: "Saves are paused: Data has 1.2 GB free, and PELK DRIVE needs 5 GB to keep a save safe. Free up 3.8 GB to save again. Your files weren't touched."
            savesPaused: true
            extensionOff: true
        }
    }
}
