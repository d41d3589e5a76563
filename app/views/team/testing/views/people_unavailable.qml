// The team list cannot be read in this version: the placeholder well with its Invite. Draw at 1040x520.
PeoplePicture { phase: "unavailable" }
