// The root of a drive with nothing in it yet: its picture, "Studio is empty", the mounted
// sentence, the drop well and its two keys. Render at 1280x800.
ListedShell {
    states: true
    pageFields: ({ drive: drive, trail: [], phase: "loaded", items: [] })
}
