import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The file manager's 38 emblems at the sizes it draws them (16, 24, 32 and 48): each size a row of
// the eight badges drawn complete, then the ten steps of downloading, uploading and uploading from
// another device. The file manager's emblems are images drawn once, so they take the light
// appearance's colours whatever the backdrop around them.
Column {
    id: sheet
    Environment.appearance: Environment.Light
    padding: 8
    spacing: 10
    readonly property var bases: ["pinned", "cached", "cloud", "downloading", "uploading", "failed", "inUse",
                                  "remoteUpload"]
    readonly property var stepped: ["downloading", "uploading", "remoteUpload"]

    Repeater {
        model: [16, 24, 32, 48]
        Column {
            id: sized
            required property int modelData
            spacing: 4
            Row {
                spacing: 4
                Repeater {
                    model: sheet.bases
                    BadgeImage {
                        required property string modelData
                        width: sized.modelData
                        height: sized.modelData
                        badge: modelData
                    }
                }
            }
            Repeater {
                model: sheet.stepped
                Row {
                    id: steps
                    required property string modelData
                    spacing: 4
                    Repeater {
                        model: 10
                        BadgeImage {
                            required property int index
                            width: sized.modelData
                            height: sized.modelData
                            badge: steps.modelData
                            progress: index / 10
                        }
                    }
                }
            }
        }
    }
}
