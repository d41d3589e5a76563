// The shell over the listed drive's top folder with its folder Dailies selected and the inspector
// shown on the right: the folder's size is what its files hold. Render at 1280x800.
ListedShell {
    selected: "Dailies"
    wantsInspector: true
}
