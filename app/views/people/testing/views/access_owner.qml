// The Access tab: viewer owner, people loaded. Draw at 1040x1150.
AccessPicture { viewer: "owner"; state_: "loaded"; act: ""; online: true }
