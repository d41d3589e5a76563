// Priya, a Member who manages the drive, sees what she may change. Draw at 1040x1260.
AccessPicture { viewer: "member"; state_: "loaded"; act: ""; online: true }
