.pragma library
// Made by pelk-drive-rows: the drives a built daemon served, as RailValues takes them.
var drives = [
    { id: "01ma7h7dc928h4hcdpsqzj0gw9", name: "Footage", image: "qrc:/DriveColors/ember.png", colour: "ember", mounted: true, line: "Mounted", working: false, sharedBy: "Atlas", guestEnds: 1804075200000 },
    { id: "01ma7h7dc934kwqqnn8g50tbx6", name: "Studio", image: "qrc:/DriveColors/cobalt.png", colour: "cobalt", mounted: false, line: "Not mounted", working: false },
]
var studio = "01ma7h7dc934kwqqnn8g50tbx6"
var trashCount = 3
