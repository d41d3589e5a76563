// The share sheet ready, its options open for invited people: three added, two by e-mail only, a
// search with suggestions, under a team that keeps links to 7 days and asks a password; and a
// copied link. Draw at 680x1180.
import QtQuick
import Pelk.Share
import "ShareScenes.js" as S

Item {
    ShareSheet {
        id: sheet
        x: 20
        y: 20
        now: S.now
        fields: S.sheet({ phase: "ready", options: true, copied: true,
                          draft: { invited: true, people: [S.ana, S.zo, S.kofi], query: "", password: false, expiry: "week", hideDownload: false },
                          policy: { external: true, audience: "anyone", maxDays: 7, requirePassword: true, downloads: true },
                          suggestions: [{ email: "bo@studio.example", name: "Bo Lind", teammate: true },
                                        { email: "cy@studio.example", name: "Cy Park", teammate: true }],
                          subject: { name: "Trailer final.mov", detail: "Media, Trailers \u00b7 1.2 GB", kind: "video", count: 1, version: "Cut 3" },
                          newer: "Cut 4" })
        Component.onCompleted: controller.setQuery("b")
    }
}
