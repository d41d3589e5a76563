.pragma library
// Made by pelk-listed-drive: the top folder of a drive the built daemon served, as MainBrowser listed it.
var drive = { name: "Studio", line: "11 items · 5.1 MB · 4 on this device" }
var folders = {
    "1": "1 item · 4 bytes · 1 on this device",
    "2": "Empty",
}
var items = [
    { id: 4, name: "A001_C002_0412.mov", isFolder: false, size: 984548, badge: "pinned", residencyUnknown: false, modified: new Date(1797689634673) },
    { id: 7, name: "A002_C014_0412.mov", isFolder: false, size: 76252, badge: "cloud", residencyUnknown: false, modified: new Date(1797689634704) },
    { id: 9, name: "Budget.xlsx", isFolder: false, size: 48200, badge: "cloud", residencyUnknown: false, modified: new Date(1797689634724) },
    { id: 8, name: "Call sheet.pdf", isFolder: false, size: 182000, badge: "cached", residencyUnknown: false, modified: new Date(1797689634715), openBy: "Ana Ortiz", openOn: "Ana’s studio" },
    { id: 1, name: "Dailies", isFolder: true, size: 0, badge: "cached", residencyUnknown: false, modified: new Date(1797689634611) },
    { id: 10, name: "Edit v3.fcpxml", isFolder: false, size: 1264000, badge: "cloud", residencyUnknown: false, modified: new Date(1797689634762) },
    { id: 12, name: "Empty notes.txt", isFolder: false, size: 0, badge: "cloud", residencyUnknown: false, modified: new Date(1797689634827) },
    { id: 5, name: "Frame 0412.jpg", isFolder: false, size: 116703, badge: "pinned", residencyUnknown: false, modified: new Date(1797689634687) },
    { id: 11, name: "Score mix.wav", isFolder: false, size: 2400000, badge: "cloud", residencyUnknown: false, modified: new Date(1797689634821) },
    { id: 2, name: "Sound", isFolder: true, size: 0, badge: "cloud", residencyUnknown: true, modified: new Date(1797689634614) },
    { id: 6, name: "Wide still.jpg", isFolder: false, size: 34325, badge: "pinned", residencyUnknown: false, modified: new Date(1797689634695) },
]
var posters = {
    "4": "posters/4.png",
    "5": "posters/5.png",
    "6": "posters/6.png",
}
