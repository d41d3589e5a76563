// The shell over the listed drive's top folder as a list, nothing selected. Render at 1280x800
// (and 960x600).
ListedShell {}
