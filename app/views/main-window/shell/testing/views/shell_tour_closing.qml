// The shell over the listed drive with the tour's closing card over it. Render at 1280x800.
ShellTour {
    index: 4
}
