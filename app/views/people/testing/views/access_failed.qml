// The Access tab: viewer owner, people failed. Draw at 1040x1150.
AccessPicture { viewer: "owner"; state_: "failed"; act: ""; online: true }
