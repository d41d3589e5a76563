// Ines, the Owner, offline: the team as last read, Invite disabled, Jonah's card with every change refused. Draw at 1240x900.
PeoplePicture { phase: "offline"; selected: "id_jonah" }
