import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Mounting

// The colour page: its heading, a centred grid of seven 40-point columns 8 apart, a swatch per
// colour offered, and the picked colour's label.
Column {
    id: page
    property var view: ({})
    property QtObject journey: null
    spacing: 12

    FRHeading {
        width: page.width
        title: "Pick its colour"
        lead: "Its colour is its icon in Files, on every device that mounts it."
    }
    Grid {
        objectName: "swatches"
        columns: 7
        columnSpacing: 8
        rowSpacing: 8
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.role: Accessible.Grouping
        Accessible.name: "Colours"
        Repeater {
            model: page.view.context.colours
            CDSwatch {
                objectName: "swatch_" + modelData
                width: 40
                height: 40
                colour: modelData
                // The palette's words, as a drive's colour tiles read them: "burnt copper", not "burntcopper".
                label: DriveColours.shownName(modelData)
                // The palette's names are its art's ("pitch"), a new draft's "Pitch": letter case does not count.
                selected: modelData.toLowerCase() === String(page.view.colour).toLowerCase()
                onClicked: if (page.journey) page.journey.pickColour(modelData)
            }
        }
    }
    Text {
        objectName: "colourLabel"
        textFormat: Text.PlainText
        width: page.width
        horizontalAlignment: Text.AlignHCenter
        text: page.view.colourLabel
        font: Tokens.textStyle("callout")
        color: page.Environment.palette.ink2
    }
}
