// Ines offline: the list stays, the changes wait. Draw at 1040x1300.
AccessPicture { viewer: "owner"; state_: "loaded"; act: ""; online: false }
