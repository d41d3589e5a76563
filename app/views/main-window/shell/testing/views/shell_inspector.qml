// The shell over the listed drive's top folder with its newest clip selected and the inspector
// shown on the right, the list giving it its room. Render at 1280x800.
ListedShell {
    selected: "A001_C002_0412.mov"
    wantsInspector: true
}
