// The window's own folder content over the listed drive's top folder as a list: its header, the
// rows newest first. Render at 1280x800.
ListedShell {
    states: true
}
