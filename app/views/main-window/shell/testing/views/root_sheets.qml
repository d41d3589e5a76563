import QtQuick
import "recorded/versions.js" as Recorded

// The whole window over the listed drive with the versions sheet of its first clip up, its
// versions as the built daemon listed them (recorded/, the versions sheet's own recording), then
// with the share sheet's empty panel, which stands until that sheet's view exists.
// Render at 1280x1600.
Column {
    readonly property bool ready: versions.sheets.versions !== null && versions.sheets.versions.phase === "loaded"
    ListedRoot {
        id: versions
        sheet: "versions"
        versionsOf: "/A001_C002_0412.mov"
        versionsReply: Recorded.clip
        versionsNow: Recorded.now
    }
    ListedRoot { sheet: "share" }
}
