// Priya, a Member, reads the team: the "eye" notice, no Invite, Lena's card read-only. Draw at 1240x900.
PeoplePicture { viewerAs: "id_priya"; selected: "id_lena" }
