.pragma library
// Made by pelk-listed-drive: the top folder of a drive the built daemon served, as MainBrowser listed it.
var drive = { name: "Studio", line: "12 items · 5.8 MB · 4 on this device" }
var folders = {
    "1": "1 item · 4 bytes · 1 on this device",
    "2": "Empty",
    "3": "12 items · 8.5 MB · 10 on this device",
}
var summaries = {
    "1": { items: 1, here: 1, bytes: 4, badge: "cached", kind: "video", cover: [{ id: 16, name: "A003_C001.mov", isFolder: false, size: 4, badge: "cached", residencyUnknown: false, modified: new Date(1797696902094) }, ] },
    "2": { items: 0, here: 0, bytes: 0, cover: [] },
    "3": { items: 12, here: 10, bytes: 8495215, badge: "cloud", kind: "folder", cover: [{ id: 5, name: "C01 Slate.mov", isFolder: false, size: 219050, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901867) }, { id: 8, name: "C02 Upright.mov", isFolder: false, size: 862507, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901923) }, { id: 10, name: "C03 Wide.mov", isFolder: false, size: 5205797, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902025) }, { id: 14, name: "C05 Night.mov", isFolder: false, size: 1406820, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902081) }, ] },
}
var items = [
    { id: 17, name: "A001_C002_0412.mov", isFolder: false, size: 1270407, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902128) },
    { id: 20, name: "A002_C014_0412.mov", isFolder: false, size: 523057, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902159) },
    { id: 22, name: "Budget.xlsx", isFolder: false, size: 48200, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902177) },
    { id: 21, name: "Call sheet.pdf", isFolder: false, size: 182000, badge: "cached", residencyUnknown: false, modified: new Date(1797696902169), openBy: "Ana Ortiz", openOn: "Ana’s studio" },
    { id: 1, name: "Dailies", isFolder: true, size: 0, badge: "cached", residencyUnknown: false, modified: new Date(1797696901835) },
    { id: 23, name: "Edit v3.fcpxml", isFolder: false, size: 1264000, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902215) },
    { id: 25, name: "Empty notes.txt", isFolder: false, size: 0, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902272) },
    { id: 18, name: "Frame 0412.jpg", isFolder: false, size: 116703, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902138) },
    { id: 24, name: "Score mix.wav", isFolder: false, size: 2400000, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902267) },
    { id: 3, name: "Selects", isFolder: true, size: 0, badge: "cloud", residencyUnknown: false, modified: new Date(1797696901841) },
    { id: 2, name: "Sound", isFolder: true, size: 0, badge: "cloud", residencyUnknown: true, modified: new Date(1797696901838) },
    { id: 19, name: "Wide still.jpg", isFolder: false, size: 34325, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902144) },
]
var posters = {
    "17": "posters/17.png",
    "18": "posters/18.png",
    "19": "posters/19.png",
}
// The same items with an upload from Ana's studio and a download here under way.
var live = [
    { id: 17, name: "A001_C002_0412.mov", isFolder: false, size: 1270407, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902128) },
    { id: 20, name: "A002_C014_0412.mov", isFolder: false, size: 523057, badge: "remoteUpload", residencyUnknown: false, modified: new Date(1797696902159), progress: 0.41999999999999998, uploadingFrom: "Ana’s studio" },
    { id: 22, name: "Budget.xlsx", isFolder: false, size: 48200, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902177) },
    { id: 21, name: "Call sheet.pdf", isFolder: false, size: 182000, badge: "cached", residencyUnknown: false, modified: new Date(1797696902169), openBy: "Ana Ortiz", openOn: "Ana’s studio" },
    { id: 1, name: "Dailies", isFolder: true, size: 0, badge: "cached", residencyUnknown: false, modified: new Date(1797696901835) },
    { id: 23, name: "Edit v3.fcpxml", isFolder: false, size: 1264000, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902215) },
    { id: 25, name: "Empty notes.txt", isFolder: false, size: 0, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902272) },
    { id: 18, name: "Frame 0412.jpg", isFolder: false, size: 116703, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902138) },
    { id: 24, name: "Score mix.wav", isFolder: false, size: 2400000, badge: "downloading", residencyUnknown: false, modified: new Date(1797696902267), progress: 0.29999999999999999 },
    { id: 3, name: "Selects", isFolder: true, size: 0, badge: "cloud", residencyUnknown: false, modified: new Date(1797696901841) },
    { id: 2, name: "Sound", isFolder: true, size: 0, badge: "cloud", residencyUnknown: true, modified: new Date(1797696901838) },
    { id: 19, name: "Wide still.jpg", isFolder: false, size: 34325, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902144) },
]
// The top folder's shapes, as ShapedFolder gathered them from the files.
var shapes = {
    "17": { aspect: 1.7777777777777777, duration: 40 },
    "18": { aspect: 1.5 },
    "19": { aspect: 1.7777777777777777 },
}
// Selects, its posters and its shapes.
var selects = { id: 3, items: [
    { id: 15, name: "Blue hour.jpg", isFolder: false, size: 75269, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902088) },
    { id: 5, name: "C01 Slate.mov", isFolder: false, size: 219050, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901867) },
    { id: 8, name: "C02 Upright.mov", isFolder: false, size: 862507, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901923) },
    { id: 10, name: "C03 Wide.mov", isFolder: false, size: 5205797, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902025) },
    { id: 12, name: "C04 Offsite.mov", isFolder: false, size: 104162, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902043) },
    { id: 14, name: "C05 Night.mov", isFolder: false, size: 1406820, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902081) },
    { id: 13, name: "Far shore.jpg", isFolder: false, size: 113760, badge: "cloud", residencyUnknown: false, modified: new Date(1797696902049) },
    { id: 4, name: "Harbour at dusk.jpg", isFolder: false, size: 114770, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901848) },
    { id: 9, name: "Held upright.jpg", isFolder: false, size: 214671, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901934) },
    { id: 6, name: "Portrait light.jpg", isFolder: false, size: 34706, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901878) },
    { id: 7, name: "Ridge panorama.jpg", isFolder: false, size: 86240, badge: "pinned", residencyUnknown: false, modified: new Date(1797696901888) },
    { id: 11, name: "Square crop.jpg", isFolder: false, size: 57463, badge: "pinned", residencyUnknown: false, modified: new Date(1797696902035) },
], posters: {
    "15": "selects/15.png",
    "5": "selects/5.png",
    "8": "selects/8.png",
    "10": "selects/10.png",
    "14": "selects/14.png",
    "4": "selects/4.png",
    "9": "selects/9.png",
    "6": "selects/6.png",
    "7": "selects/7.png",
    "11": "selects/11.png",
}, shapes: {
    "4": { aspect: 1.5 },
    "5": { aspect: 1.7777777777777777, duration: 12 },
    "6": { aspect: 0.80000000000000004 },
    "7": { aspect: 3 },
    "8": { aspect: 0.5625, duration: 66 },
    "9": { aspect: 0.75 },
    "10": { aspect: 2.3880597014925371, duration: 190 },
    "11": { aspect: 1 },
    "14": { aspect: 1.7777777777777777, duration: 28 },
    "15": { aspect: 1.5 },
} }
