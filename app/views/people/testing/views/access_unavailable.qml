// The Access tab: viewer owner, people unavailable. Draw at 1040x1150.
AccessPicture { viewer: "owner"; state_: "unavailable"; act: ""; online: true }
