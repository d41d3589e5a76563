import QtQuick

// A safeguard question over the window's root on the listed drive: deleting a drive, its name typed
// in the wrong case and the safeguards' refusal under the cost; removing a member with nothing typed
// yet, its confirming button disabled; and ejecting a drive with files open, with Wait as the
// alternate and no name to type. Render at 1280x2400.
Column {
    ListedRoot {
        alerts: StandInAlerts {
            asking: true
            typed: "design team"
            confirm: ({ title: "Delete Design Team?",
                        body: "Its 1,204 files leave every computer of the team. Its trash goes with it.",
                        extra: ["Type Design Team exactly to continue."], verb: "Delete Drive", cancel: "Cancel",
                        typeName: "Design Team", destructive: true })
        }
    }
    ListedRoot {
        alerts: StandInAlerts {
            asking: true
            confirm: ({ title: "Remove Ana Ruiz from Atlas?",
                        body: "Ana Ruiz loses every drive of Atlas on each of 2 computers.", extra: [],
                        verb: "Remove", cancel: "Cancel", typeName: "Ana Ruiz", destructive: true })
        }
    }
    ListedRoot {
        alerts: StandInAlerts {
            asking: true
            confirm: ({ title: "Eject Design Team?",
                        body: "3 files on Design Team are open in tail, gedit. Ejecting now may lose their unsaved changes.",
                        extra: [], verb: "Eject Anyway", cancel: "Cancel", alternate: "Wait", destructive: true })
        }
    }
}
