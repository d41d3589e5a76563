.pragma library
// The daemon's version-list reply in hex, as ScriptedVersions takes it: the window, the more
// byte, the count, then each version's id, size, written, displaced, expires, flags and actor.

function u64(n) {
    let hex = ""
    for (let i = 7; i >= 0; --i) hex += ("0" + (Math.floor(n / Math.pow(256, i)) % 256).toString(16)).slice(-2)
    return hex
}
function byteHex(n) { return ("0" + (n & 255).toString(16)).slice(-2) }
function u32(n) { return byteHex(n >>> 24) + byteHex(n >>> 16) + byteHex(n >>> 8) + byteHex(n) }
function text(t) {
    let hex = ""
    const bytes = unescape(encodeURIComponent(t))
    for (let i = 0; i < bytes.length; ++i) hex += byteHex(bytes.charCodeAt(i))
    return byteHex(bytes.length >>> 8) + byteHex(bytes.length) + hex
}

// `versions`: {id, size, written (ms), expires (s), current, actor}.
function list(window, more, versions) {
    let hex = u64(window) + byteHex(more ? 1 : 0) + u32(versions.length)
    for (const v of versions) {
        hex += u64(v.id) + u64(v.size || 1000) + u64(v.written) + u64(0) + u64(v.expires || 0)
            + byteHex(v.current ? 1 : 0) + text(v.actor || "")
    }
    return hex
}

function restored(id, path) { return u64(id) + text(path) }

// A file's current version and `earlier` before it, an hour apart, from `now` back.
function file(now, earlier) {
    const versions = [{ id: 100, written: now - 60000, current: true }]
    for (let i = 0; i < earlier; ++i)
        versions.push({ id: 99 - i, written: now - (i + 1) * 3600000, size: 2000 + i, actor: "Studio, 2024-03-03 16.05.00" })
    return list(30 * 86400, false, versions)
}
