// The role guide as Priya opens it: the drive tab, locked. Draw at 1040x1260.
AccessPicture { viewer: "member"; state_: "loaded"; act: "guide"; online: true }
