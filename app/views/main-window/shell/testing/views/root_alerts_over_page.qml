import QtQuick

// The window's root over the listed drive, not mounted, with its alert column saying something:
// the list under the paused-saves banner, the columns under the disk almost full and the ended
// sign-in, and the mosaic of Selects under every alert at once. Each page starts 12 below the
// column, its unmounted bar and Mount key, title and headers clear of the alerts. Render at
// 1280x2400.
Column {
    id: pictures
    readonly property string paused: "Saves are paused: Data has 1.2 GB free, and PELK DRIVE needs 5 GB to keep a "
                                     + "save safe. Free up 3.8 GB to save again. Your files weren't touched."
    readonly property string low: "Data is almost full (6 GB free). Below 5 GB, PELK DRIVE can't take new saves. "
                                  + "Free up space to keep saving."

    ListedRoot {
        height: 800
        clip: true
        unmounted: true
        alerts: StandInAlerts { shown: true; roomMessage: pictures.paused; savesPaused: true }
    }
    ListedRoot {
        height: 800
        clip: true
        unmounted: true
        layout: "columns"
        alerts: StandInAlerts { shown: true; roomMessage: pictures.low; sessionEnded: true }
    }
    ListedRoot {
        height: 800
        clip: true
        unmounted: true
        layout: "mosaic"
        selects: true
        alerts: StandInAlerts {
            shown: true
            sessionEnded: true
            refusal: "This button asked the wrong question, so nothing ran. Collect diagnostics and send them to us."
            roomMessage: pictures.paused
            savesPaused: true
            extensionOff: true
        }
    }
}
