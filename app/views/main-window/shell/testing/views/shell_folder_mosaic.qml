// The window's own folder content over Selects as a mosaic, from the rail's edge, and its foot.
// Render at 1280x800.
ListedShell {
    states: true
    selects: true
}
