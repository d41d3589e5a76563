// The shell with sixteen drives, more than the rail has room for: the rail shows as many as fit,
// from the top, the open drive first. Render at 1280x800.
ListedShell {
    ManyDrives { id: many }
    driveList: [drive].concat(many.drives)
}
