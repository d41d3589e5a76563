import QtQuick

// Stands in for an UpdateOfferModel in the pictures: the surface the sheet shows, the open menu,
// a fixed now (Wednesday 16 December 2026, 10:00 in the picture's zone) and presets of that
// moment; the actions only note their call in `called`.
QtObject {
    id: offer
    property var sheet: ({ kind: "none" })
    property string menu: "none"
    property var called: []
    readonly property double fixedNow: new Date(2026, 11, 16, 10, 0).getTime()
    function record(name) { called = called.concat([name]) }
    function nowMs() { return fixedNow }
    function remindOptions() {
        return [{ kind: "hour", title: "In 1 hour", at: fixedNow + 3600000, clock: "11:00 AM" },
                { kind: "tonight", title: "Tonight", at: new Date(2026, 11, 16, 20, 0).getTime(), clock: "8:00 PM" },
                { kind: "tomorrow", title: "Tomorrow morning", at: new Date(2026, 11, 17, 9, 0).getTime(), clock: "9:00 AM" }]
    }
    function pickDate(tomorrow, hour, minute, pm) {
        const h = Number(hour), m = Number(minute)
        if (!/^[+-]?[0-9]+$/.test(hour) || !/^[+-]?[0-9]+$/.test(minute) || h < 1 || h > 12 || m < 0 || m > 59) return undefined
        const at = new Date(2026, 11, tomorrow ? 17 : 16, h % 12 + (pm ? 12 : 0), m).getTime()
        return at > fixedNow ? at : undefined
    }
    function digitsSanitised(text) { return text.replace(/[^0-9]/g, "").slice(0, 2) }
    function digitsStepped(text, by, lower, upper, pad) { return text }
    function digitsCommitted(text, lower, upper, pad) { return text }
    function closeSheet() { record("closeSheet") }
    function closeMenu() { record("closeMenu") }
    function openRemind() { record("openRemind") }
    function openPick() { record("openPick") }
    function installNow() { record("installNow") }
    function installWhenSafe() { record("installWhenSafe") }
    function remindAt(at) { record("remindAt " + at) }
}
