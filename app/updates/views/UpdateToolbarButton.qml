import QtQuick
import Pelk.Design

// A compact key for the update on offer: "What's new" with the stars in ember while it is on
// offer, the progress label while downloading or installing, "Waiting" with a clock once armed;
// nothing for a surface of kind "none". Every state raises `showWhatsNew`. No window places it
// yet.
KeyButton {
    id: key
    property var surface: ({ kind: "none" })
    signal showWhatsNew()
    readonly property string kind: surface && surface.kind ? surface.kind : "none"
    readonly property bool armedWait: kind === "waiting" && surface.armed === true

    visible: kind !== "none"
    text: kind === "downloading" ? "Downloading" : kind === "installing" ? "Installing"
        : armedWait ? "Waiting" : "What's new"
    Accessible.name: kind === "downloading"
                     ? "Downloading the update" + (surface.hasFraction ? ", " + surface.percent + " percent" : "")
                     : armedWait ? "The update is waiting for a safe moment"
                     : kind === "installing" ? "Installing" : "What's new in " + (surface.version || "")
    contentItem: Item {
        implicitWidth: loader.implicitWidth
        implicitHeight: loader.implicitHeight
        Loader {
            id: loader
            anchors.centerIn: parent
            sourceComponent: key.kind === "downloading" || key.kind === "installing" ? progress
                           : key.armedWait ? waiting : whatsNew
        }
    }
    Component {
        id: whatsNew
        Row {
            spacing: 4
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "sparkles"
                font: key.font
                color: key.Environment.palette.updateAvailable
            }
            Text { text: "What's new"; font: key.font; color: key.Environment.palette.ink; textFormat: Text.PlainText }
        }
    }
    Component {
        id: waiting
        UpdateKeyLabel { title: "Waiting"; symbol: "clock"; font: key.font }
    }
    Component {
        id: progress
        UpdateProgressLabel {
            installing: key.kind === "installing"
            fraction: key.surface.hasFraction ? key.surface.fraction : undefined
            font: key.font
        }
    }
    onClicked: showWhatsNew()
}
