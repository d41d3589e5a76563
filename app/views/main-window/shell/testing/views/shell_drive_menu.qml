// The shell over the listed drive's top folder as a list with the drive's menu hanging from the
// window bar. Render at 1280x800.
ListedShell { overlay: "driveMenu" }
