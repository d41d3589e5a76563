// The share scenes' fixtures: a clock held still, links in each life and a sheet's fields.
.pragma library

// Mar 7 2026, 12:00 UTC.
var now = 1772884800000
var day = 86400000

var ana = { email: "ana@studio.example", name: "Ana Ortiz", teammate: true }
var zo = { email: "zo@agency.example", name: null, teammate: false }
var kofi = { email: "kofi.mensah@press.example", name: "Kofi Mensah", teammate: false }

function link(id, life, extra) {
    var l = { id: id, item: "Trailer final.mov", kind: "video", place: "Media, Trailers", url: "https://pelk.link/s/" + id,
              life: life, people: [], version: null, ends: now + 7 * day, opens: 0, downloads: 0, lastOpened: null,
              openNow: null, password: false, hidesDownload: false, asOf: null, newer: null, creator: "You" }
    for (var k in extra) l[k] = extra[k]
    return l
}

var links = [
    link("l1", "live", { people: [ana, zo], opens: 4, downloads: 1, lastOpened: now - day, openNow: "Ana Ortiz", newer: "Cut 4" }),
    link("l2", "turnedOff", { opens: 1, lastOpened: now - 3 * day }),
    link("l3", "expired", { ends: now - 2 * day }),
    link("l4", "removed", { people: [kofi] })
]

function sheet(extra) {
    var f = { subject: { name: "Trailer final.mov", detail: "Media, Trailers \u00b7 1.2 GB", kind: "video", count: 1, version: null },
              links: [], draft: { invited: false, people: [], query: "", password: false, expiry: "week", hideDownload: false },
              policy: { external: true, audience: "anyone", maxDays: null, requirePassword: false, downloads: true },
              phase: "unavailable", url: "https://pelk.link/s/4Qx", key: "r7Kq2\u2026", options: false, editing: null,
              suggestions: [], copied: false, confirmOff: null, newer: null, newLink: false }
    for (var k in extra) f[k] = extra[k]
    return f
}
