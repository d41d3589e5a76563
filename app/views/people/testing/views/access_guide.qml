// The Access tab: viewer member, people loaded, showing guide. Draw at 1040x1150.
AccessPicture { viewer: "member"; state_: "loaded"; act: "guide"; online: true }
