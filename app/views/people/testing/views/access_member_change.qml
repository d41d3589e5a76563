// The Access tab: viewer member, people loaded, showing change. Draw at 1040x1150.
AccessPicture { viewer: "member"; state_: "loaded"; act: "change"; online: true }
