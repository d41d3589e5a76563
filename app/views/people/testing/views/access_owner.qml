// Ines, the Owner, sees who can open the drive and everyone on it. Draw at 1040x1260.
AccessPicture { viewer: "owner"; state_: "loaded"; act: ""; online: true }
