// The shell over the listed drive's top folder, blurred under a stand-in sheet on its scrim.
// Render at 1280x800.
ListedShell {
    moving: true
    sheetUp: true
}
