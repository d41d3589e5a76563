// The player over the listed drive's top folder, its clip selected and the inspector shown beside
// it in the dark appearance; the content and the rail faded out beneath. With a fresh listing the
// clip plays; otherwise the player shows its card. Render at 1280x800.
ListedShell {
    selected: "A001_C002_0412.mov"
    wantsInspector: true
    playing: true
}
