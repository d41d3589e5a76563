// The Access tab: viewer owner, people loaded, showing compose. Draw at 1040x1150.
AccessPicture { viewer: "owner"; state_: "loaded"; act: "compose"; online: true }
