// The composer with the Guest Mateo picked and the team searched for "a". Draw at 1040x1400.
AccessPicture { viewer: "owner"; state_: "loaded"; act: "compose"; online: true }
