// The Access tab: viewer owner, people loading. Draw at 1040x1150.
AccessPicture { viewer: "owner"; state_: "loading"; act: ""; online: true }
