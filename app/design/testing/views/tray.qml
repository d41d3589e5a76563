import QtQuick
import Pelk.Design

// A tray-like card for people to look at: people with their role marks, count chips and live
// meters on a glass surface, over a backdrop with some colour in it.
Item {
    Environment.glassBackdrop: backdrop
    Item {
        id: backdrop
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: Environment.palette.bg }
        Rectangle { x: 200; y: 30; width: 120; height: 120; radius: 60; color: Environment.palette.transferUploading; opacity: 0.6 }
    }
    FluidGlass {
        x: 16
        y: 16
        width: 344
        height: 228
        radius: 12
        Column {
            x: 12
            y: 12
            spacing: 10
            Repeater {
                model: [
                    { name: "Arlo Lenz", role: "OWNER", count: 3, fraction: 0.62 },
                    { name: "Mira Okafor", role: "admin", count: 12, fraction: 0.25 },
                    { name: "Tobi Varga", role: "member", count: 0, fraction: 0.08 },
                    { name: "Sanne Ruiz", role: "guest", count: 1111, fraction: 0.9 },
                    { name: "Jun Ito", role: "auditor", count: 8888, fraction: 1.2 },
                ]
                Row {
                    required property var modelData
                    spacing: 8
                    Avatar { name: parent.modelData.name; size: 28; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        width: 140
                        spacing: 2
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: parent.parent.modelData.name; font: Tokens.textStyle("body"); color: Environment.palette.ink }
                        RoleMark { role: parent.parent.modelData.role }
                    }
                    Item {
                        width: 44
                        height: 28
                        CountChip { count: parent.parent.modelData.count; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter }
                    }
                    MeterBar {
                        barWidth: 80
                        fraction: parent.modelData.fraction
                        live: true
                        // A fixed clock, so the picture shows each band at one place.
                        now: function() { return 0.6 }
                        tint: Environment.palette.transferUploading
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
