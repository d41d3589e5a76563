// The Access tab: viewer guest, people loaded. Draw at 1040x1150.
AccessPicture { viewer: "guest"; state_: "loaded"; act: ""; online: true }
