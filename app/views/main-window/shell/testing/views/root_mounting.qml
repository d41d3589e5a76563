import QtQuick

// The window's root over the listed drive while a mount of it runs, as the Mount key leaves it:
// the unmounted bar with its spinner and "Mounting…" where the key was, above the list and in
// columns, the paused-saves banner over both. Render at 1280x1600.
Column {
    id: pictures
    readonly property string paused: "Saves are paused: Data has 1.2 GB free, and PELK DRIVE needs 5 GB to keep a "
                                     + "save safe. Free up 3.8 GB to save again. Your files weren't touched."
    ListedRoot { height: 800; clip: true; unmounted: true; mounting: true }
    ListedRoot {
        height: 800
        clip: true
        unmounted: true
        mounting: true
        layout: "columns"
        alerts: StandInAlerts { shown: true; roomMessage: pictures.paused; savesPaused: true }
    }
}
