import QtQuick
import Pelk.Design
import Pelk.Mounting
import "../.."
import "Surfaces.js" as S

// The tray's update banner in each of its states, 408 wide as in the tray's alerts column: on
// offer, armed, downloading before its length is known, at 42 % with time left, at 99.9 %,
// installing, a long version and summary, with no drive picture, and a right-to-left version.
// Render at 440x700.
Rectangle {
    width: 440
    height: column.implicitHeight + 32
    color: Environment.palette.bg
    Column {
        id: column
        x: 16
        y: 16
        width: 408
        spacing: 12
        UpdateBannerRow { width: 408; surface: S.surface("available"); image: DriveColours.source("pitch") }
        UpdateBannerRow { width: 408; surface: S.surface("waiting", { armed: true }); image: DriveColours.source("pitch") }
        UpdateBannerRow { width: 408; surface: S.surface("downloading") }
        UpdateBannerRow {
            width: 408
            surface: S.surface("downloading", { hasFraction: true, fraction: 0.42, percent: 42, detail: "42%, about 3 min left" })
        }
        UpdateBannerRow { width: 408; surface: S.surface("downloading", { hasFraction: true, fraction: 0.999, percent: 99, detail: "99%" }) }
        UpdateBannerRow { width: 408; surface: S.surface("installing") }
        UpdateBannerRow {
            width: 408
            image: DriveColours.source("pitch")
            surface: S.surface("available", { version: "1.5.0-beta.20261216.long-build-name",
                                              title: "PELK DRIVE 1.5.0-beta.20261216.long-build-name is here",
                                              detail: "Saves land faster and your drives wake sooner than ever, even over a slow link" })
        }
        UpdateBannerRow { width: 408; surface: S.surface("available") }
        UpdateBannerRow {
            width: 408
            image: DriveColours.source("pitch")
            surface: S.surface("available", { title: "PELK DRIVE \u05D2\u05E8\u05E1\u05D4 1.5 is here", detail: "\u05E9\u05DE\u05D9\u05E8\u05D5\u05EA \u05DE\u05D4\u05D9\u05E8\u05D5\u05EA \u05D9\u05D5\u05EA\u05E8" })
        }
        UpdateBannerRow { width: 408; surface: ({ kind: "none" }) }
    }
}
