// The shell over the listed drive's top folder with transfers under way and nothing open: the
// transfers pill at the bottom, kept clear of the inspector beside the list. Render at 1280x800.
ListedShell {
    moving: true
    selected: "A001_C002_0412.mov"
    wantsInspector: true
}
