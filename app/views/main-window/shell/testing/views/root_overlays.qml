import QtQuick

// The whole window over the listed drive with the workspace list open, then the transfers tray.
// Render at 1280x1600.
Column {
    ListedRoot { overlay: "workspaces" }
    ListedRoot { overlay: "transfers" }
}
