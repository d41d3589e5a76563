// The window's own folder content over the listed drive's top folder in columns while the browser
// is offline: the column warns that its files are in the cloud, the picked clip's preview takes the
// clip's probed shape with its length and says it opens once back online, the density switch
// stands in the view bar, and the rail draws the drive that is not mounted with the ghost art.
// Render at 1280x800.
ListedShell {
    states: true
    picked: "columns"
    offline: true
    selected: "A001_C002_0412.mov"
}
