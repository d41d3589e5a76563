import QtQuick

// A safeguard question with long words over the window's root on the listed drive: a drive whose
// name is long enough to wrap the title, the prompt and the warning, typed in part. Render at
// 1280x800.
ListedRoot {
    alerts: StandInAlerts {
        asking: true
        typed: "Winter Commercial"
        confirm: ({ title: "Delete Winter Commercial Shoots — Client Review Archive 2026?",
                    body: "Its 48,210 files leave every computer of the team, with every version kept of them. Its trash goes with it, and the links shared from it stop opening for everyone who has them.",
                    extra: ["Type Winter Commercial Shoots — Client Review Archive 2026 exactly to continue."],
                    verb: "Delete Drive", cancel: "Cancel",
                    typeName: "Winter Commercial Shoots — Client Review Archive 2026", destructive: true })
    }
}
