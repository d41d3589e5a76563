// The shell over the listed drive with the tour's first card over it. Render at 1280x800.
ShellTour {
    index: 0
}
