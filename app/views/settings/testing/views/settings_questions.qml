import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings
import "questions.js" as Questions

// Destructive questions for people to look at, each on the window's confirmation hosting over a
// dimmed settings page: retiring a drive with its name typed and the alternate, moving a store,
// removing someone from the team, and signing this device out. questions.js holds the builders'
// questions as the drawing test wrote them. Draw at 1280x1360.
Grid {
    columns: 2

    component Asked: Rectangle {
        id: asked
        property var question
        property string typed: ""
        width: 640
        height: 680
        color: Environment.palette.bg
        clip: true
        SettingsPageColumn {
            anchors.fill: parent
            SettingsCard {
                Layout.fillWidth: true
                title: "Storage"
                SettingsRow {
                    title: "Cache on this device"
                    caption: "1.5 GB used \u00B7 20 GB limit \u00B7 120 GB free"
                    divider: true
                }
                SettingsRow { title: "Keep files on"; DangerKeyButton { text: "Retire this drive…" } }
            }
        }
        ConfirmHosting {
            id: hosting
            Component.onCompleted: {
                hosting.host.ask(asked.question, function() {})
                hosting.host.typed = asked.typed
            }
        }
    }

    Asked { question: Questions.retireDrive; typed: Questions.retireDrive.typeName }
    Asked { question: Questions.moveStore }
    Asked { question: Questions.removeFromTeam }
    Asked { question: Questions.signOutThisDevice }
}
