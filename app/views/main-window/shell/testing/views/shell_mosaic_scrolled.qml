// The shell over Selects as a mosaic scrolled down with the islands hidden: the rail and the
// title row gone, the mosaic taking the freed width from the window's leading edge. Render at
// 1280x800.
ListedShell {
    selects: true
    scrolled: true
}
