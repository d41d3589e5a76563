import QtQuick
import Pelk.Design
import Pelk.Settings
import Pelk.Team

// The ownership transfer sheet as the window builds it in this version (no Admins, not available),
// or with `admins` and `phase` given, `picked` picked, under the window's confirmation host. The
// transfer_*.qml pictures set them.
Rectangle {
    id: root
    color: Environment.palette.bg
    property var admins: []
    property string phase: "unavailable"
    property string picked: ""
    ConfirmHosting { id: hosting }
    TransferSheet {
        id: sheet
        x: 24; y: 24
        host: hosting.host
        fields: ({ org: "Tidewater Studio", admins: root.admins, picked: null, phase: root.phase })
    }
    Component.onCompleted: if (root.picked !== "") sheet.controller.pick(root.picked)
}
