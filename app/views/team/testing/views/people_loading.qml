// The roster being read. Draw at 1040x200.
PeoplePicture { phase: "loading" }
