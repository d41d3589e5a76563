// Theo, an Admin, on his own card after a role change's outcome: every role refused with why. Draw at 1240x900.
PeoplePicture { viewerAs: "id_theo"; selected: "id_theo"; outcome: "Jonah Reyes is a Guest now." }
