import QtQuick

// The whole window in each state the root view's stand-in slots draw: no drive, a failed listing,
// an empty drive root, listing, and the first run. Render at 1280x4000.
Column {
    ListedRoot { phase: "noDrive" }
    ListedRoot { phase: "failed" }
    ListedRoot { empty: true }
    ListedRoot { phase: "loading" }
    ListedRoot { firstRun: true }
}
