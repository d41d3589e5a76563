// The role guide on its team tab, as Ines reads it. Draw at 1040x1260.
AccessPicture { viewer: "owner"; state_: "loaded"; act: "guideTeam"; online: true }
