// Lena, a Guest, sees her own access and when it ends. Draw at 1040x120.
AccessPicture { viewer: "guest"; state_: "loaded"; act: ""; online: true }
