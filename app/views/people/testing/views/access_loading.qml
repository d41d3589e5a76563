// The tab while the people load. Draw at 1040x660.
AccessPicture { viewer: "owner"; state_: "loading"; act: ""; online: true }
