// The shell over the listed drive's top folder with the transfers tray open above the bottom edge
// over the drive's transfers under way. Render at 1280x800.
ListedShell {
    moving: true
    overlay: "transfers"
}
