// Ines, the Owner, reads the team, with Lena's card (a Guest) open. Draw at 1240x900.
PeoplePicture { phase: "ready"; selected: "id_lena" }
