.pragma library
// Made by pelk-trashed-drive: a drive's trash page as DriveTrashLive published it from a drive the built daemon served.
var drive = { id: "01ma7hepfjk70bwe6x6eap3hhh", name: "Studio", mounted: true, image: "qrc:/DriveColors/cobalt.png" }
var now = new Date(1797697002377)
var listed = {
    rows: [
        { fileID: "4", size: 1840000, deletedAt: 1797697002364, expires: 1800289002, flags: 0, actor: "Ben on Edit Bay", path: "/Film/A014_C003_0412.mov" },
        { fileID: "6", size: 182000, deletedAt: 1797697002360, expires: 1800289002, flags: 0, actor: "unknown", path: "/Call sheet.pdf" },
        { fileID: "5", size: 2400000, deletedAt: 1797697002357, expires: 1800289002, flags: 0, actor: "Ana Ortiz", path: "/Sound/Room tone.wav" },
        { fileID: "3", size: 640000, deletedAt: 1797697002352, expires: 1800289002, flags: 1, actor: "Ana Ortiz", path: "/Film/Old selects" },
    ],
    note: "", window: 2592000, summary: "4 items · 3 MB in Trash · 30-day window",
    restoring: [], landed: "", refused: [], more: false
}
var restoring = {
    rows: [
        { fileID: "4", size: 1840000, deletedAt: 1797697002364, expires: 1800289002, flags: 0, actor: "Ben on Edit Bay", path: "/Film/A014_C003_0412.mov" },
        { fileID: "6", size: 182000, deletedAt: 1797697002360, expires: 1800289002, flags: 0, actor: "unknown", path: "/Call sheet.pdf" },
        { fileID: "5", size: 2400000, deletedAt: 1797697002357, expires: 1800289002, flags: 0, actor: "Ana Ortiz", path: "/Sound/Room tone.wav" },
        { fileID: "3", size: 640000, deletedAt: 1797697002352, expires: 1800289002, flags: 1, actor: "Ana Ortiz", path: "/Film/Old selects" },
    ],
    note: "", window: 2592000, summary: "4 items · 3 MB in Trash · 30-day window",
    restoring: ["6", ], landed: "", refused: [], more: false
}
var landed = {
    rows: [
        { fileID: "4", size: 1840000, deletedAt: 1797697002364, expires: 1800289002, flags: 0, actor: "Ben on Edit Bay", path: "/Film/A014_C003_0412.mov" },
        { fileID: "5", size: 2400000, deletedAt: 1797697002357, expires: 1800289002, flags: 0, actor: "Ana Ortiz", path: "/Sound/Room tone.wav" },
        { fileID: "3", size: 640000, deletedAt: 1797697002352, expires: 1800289002, flags: 1, actor: "Ana Ortiz", path: "/Film/Old selects" },
    ],
    note: "", window: 2592000, summary: "3 items · 2.8 MB in Trash · 30-day window",
    restoring: [], landed: "Call sheet.pdf is back in the top of the drive.", refused: [], more: false
}
var empty = {
    rows: [
    ],
    note: "Nothing deleted recently", window: 2592000, summary: "",
    restoring: [], landed: "Old selects is back in /Film.", refused: [], more: false
}
