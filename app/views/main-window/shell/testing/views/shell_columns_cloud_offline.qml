// The window's own folder content in columns while the browser is offline, over the listed
// drive's top folder with only its files whose bytes are all in the cloud: the column says they
// open once back online, and so does the preview of the picked clip, which keeps 16:9 and no
// length since a clip in the cloud is not probed. Render at 1280x800.
ListedShell {
    states: true
    picked: "columns"
    offline: true
    cloudOnly: true
    selected: "A002_C014_0412.mov"
}
