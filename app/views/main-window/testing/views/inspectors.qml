import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Testing
import "listed/listed.js" as Listed

// The inspector of two items of the listed drive (listed/, written by pelk-listed-drive), each on
// a glass column as the window draws it: the clip kept offline with its poster, on the mounted
// drive, for an owner; and the call sheet Ana has open on her studio machine, on the drive not
// mounted, with New link behind "Coming soon". Render at 740x720.
Rectangle {
    id: root
    width: 740
    height: 720
    color: Environment.palette.bg

    StandInPreviews {
        id: listedPosters
        files: {
            const files = {}
            for (const fields of Listed.items) {
                const poster = Listed.posters[String(fields.id)]
                if (poster) files[fields.name] = Qt.resolvedUrl("listed/" + poster)
            }
            return files
        }
    }
    ViewEnvironment.previews: listedPosters

    function listed(name) {
        return MainWindowValues.item(Listed.items.filter(function(i) { return i.name === name })[0])
    }
    // The listing's own day, so its dates read as today's.
    readonly property var listedOn: new Date(1797689634673 + 3 * 3600 * 1000)

    Row {
        x: 24
        y: 24
        spacing: 24
        Repeater {
            model: [
                { name: "A001_C002_0412.mov", mounted: true, role: "owner", soon: false },
                { name: "Call sheet.pdf", mounted: false, role: "", soon: true },
            ]
            delegate: Item {
                required property var modelData
                width: 334
                height: inspector.implicitHeight
                FluidGlass { anchors.fill: parent; radius: 12 }
                Inspector {
                    id: inspector
                    x: 7
                    item: root.listed(modelData.name)
                    page: ({ drive: { id: "listed", name: Listed.drive.name, mounted: modelData.mounted }, trail: [] })
                    role: modelData.role
                    tint: "#2F60DE"
                    shareSoon: modelData.soon
                    now: function() { return root.listedOn }
                }
            }
        }
    }
}
