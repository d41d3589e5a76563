import QtQuick
import Pelk.Design
import Pelk.DriveSettings
import Pelk.DriveSettings.Testing

// A drive's settings at its General tab, each at the width the window gives its place panel: an
// owner who can rename and recolour it (a name being typed with a slash, and a colour picked and
// applying), a member who sees it read-only with its three managers, a Guest on a drive another
// workspace shared whose access ends in 5 days, the team still loading, and a drive with a long name. Draw at 2000x2100.
Grid {
    id: pictures
    columns: 2
    spacing: 0

    component Picture: Rectangle {
        id: picture
        property var fields: ({})
        property var onlooker: ({})
        property string typed: ""
        property string pick: ""
        width: 1000
        height: 700
        color: Environment.palette.bg
        DriveScene { id: scene; fields: picture.fields; onlooker: picture.onlooker }
        DriveSettingsPage {
            id: page
            anchors.fill: parent
            anchors.margins: 16
            places: scene.places
            live: scene.live
            Component.onCompleted: {
                if (picture.typed !== "") page.name = picture.typed
                if (picture.pick !== "") {
                    page.picked = picture.pick
                    page.colourPicks = 1
                }
            }
        }
    }

    Picture {
        fields: ({ name: "Footage", colour: "forest", myAccess: "manage", mounted: true })
        onlooker: ({ role: "owner" })
        typed: "Footage/2024"
        pick: "ember"
    }
    Picture {
        fields: ({ name: "Footage", colour: "burnt-copper", myAccess: "edit", managers: ["Ann", "Bo", "Cy"] })
        onlooker: ({ role: "member" })
    }
    Picture {
        fields: ({ name: "Northwind Stills", colour: "sand", isGuest: true, myAccess: "view", sharedBy: "Northwind",
                   guestEnds: Date.now() + 5 * 86400000 })
        onlooker: ({ role: "guest" })
    }
    Picture {
        fields: ({ name: "Footage", colour: "pitch", myAccess: "manage", teamLoading: true })
        onlooker: ({ role: "admin" })
    }
    Picture {
        fields: ({ name: "The whole of the autumn campaign’s raw footage, graded and ungraded", colour: "pitch",
                   myAccess: "manage", mounted: true,
                   savedNote: "Saved. Everyone now sees The whole of the autumn campaign’s raw footage." })
        onlooker: ({ role: "owner" })
    }
    Picture {
        fields: ({ name: "Footage", colour: "chalk", myAccess: "edit" })
        onlooker: ({ role: "member", online: false })
    }
}
