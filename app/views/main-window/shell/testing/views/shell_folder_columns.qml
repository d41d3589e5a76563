// The window's own folder content over the listed drive's top folder in columns, a clip picked
// so its preview stands beside the column. Render at 1280x800.
ListedShell {
    states: true
    picked: "columns"
    selected: "A001_C002_0412.mov"
}
