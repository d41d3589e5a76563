// The Access tab: viewer owner, people loaded, offline. Draw at 1040x1150.
AccessPicture { viewer: "owner"; state_: "loaded"; act: ""; online: false }
