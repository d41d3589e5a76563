import QtQuick
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// A drive's Danger zone as its Owners and Admins see it, each at the width of the page's tab
// content: as the program has it (retiring is coming soon), ready to retire a drive with share
// links and files on the team's storage, retired by someone 12 days before its deletion, in
// flight, after a failure, signed out, and narrow with a long right-to-left name. Draw at 1900x2100.
Grid {
    id: pictures
    columns: 2
    spacing: 0

    component Picture: Rectangle {
        id: picture
        property var fields: ({})
        property var onlooker: ({})
        property var soon: []
        property var state: null
        property int zoneWidth: 900
        width: 950
        height: 520
        color: Environment.palette.bg
        DriveScene { id: scene; fields: picture.fields; onlooker: picture.onlooker }
        DriveDangerZone {
            x: 24
            y: 24
            width: picture.zoneWidth
            page: ({ drive: scene.live.driveSettings, context: scene.live.settingsContext, service: scene.service,
                     keep: function() {} })
            state: picture.state
            Component.onCompleted: scene.service.soonNames = picture.soon
        }
    }

    Picture {
        fields: ({ peopleCount: 8, linkCount: 2, teamBytes: 184e9 })
        soon: ["retire"]
    }
    Picture {
        fields: ({ peopleCount: 0, linkCount: 1, teamBytes: 0 })
        onlooker: ({ role: "admin" })
    }
    Picture {
        fields: ({ peopleCount: 1234, linkCount: 0, teamBytes: 5e9, retiredUntil: Date.now() + 12 * 86400000,
                   retiredBy: "Ana" })
    }
    Picture {
        fields: ({ peopleCount: 3 })
        state: ({ kind: "retiring" })
    }
    Picture {
        fields: ({ peopleCount: 3, linkCount: 4 })
        state: ({ kind: "failed", sentence: "The team couldn\u2019t retire Footage. Nothing changed." })
    }
    Picture {
        fields: ({ peopleCount: 3 })
        onlooker: ({ signedIn: false, online: false })
    }
    Picture {
        fields: ({ name: "\u05d0\u05e8\u05db\u05d9\u05d5\u05df \u05d4\u05e6\u05d9\u05dc\u05d5\u05de\u05d9\u05dd \u05e9\u05dc \u05e1\u05ea\u05d9\u05d5 \u05d4\u05d0\u05e8\u05d5\u05da \u05de\u05d0\u05d5\u05d3",
                   peopleCount: 21, linkCount: 3, teamBytes: 2.5e12 })
        zoneWidth: 520
    }
}
