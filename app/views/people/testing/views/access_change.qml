// Priya's change of Maximiliana's level, reopened with the conflict's note. Draw at 1040x1400.
AccessPicture { viewer: "member"; state_: "loaded"; act: "change"; online: true }
