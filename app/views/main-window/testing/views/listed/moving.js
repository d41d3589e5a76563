.pragma library
// Made by pelk-listed-drive: the transfers under way on the drive, as the daemon listed them.
var rows = [
    { drive: "work", fileID: 13, size: 40000000, local: 40000000, owed: 6578845, flags: 24, path: "/Cut v4.mov", stop: 0 },
    { drive: "work", fileID: 11, size: 2400000, local: 0, owed: 0, flags: 68, path: "/Score mix.wav", stop: 0 },
]
