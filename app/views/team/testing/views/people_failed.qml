// Reading the team failed: the caution notice with "Try again". Draw at 1040x240.
PeoplePicture { phase: "failed" }
