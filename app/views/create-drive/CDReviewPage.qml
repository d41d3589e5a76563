import QtQuick
import Pelk.Design
import Pelk.FirstRun

// The review page: the heading for the phase, the summary rows on a radius-12 box of the quiet
// fill, the mount choices and the status lines.
Column {
    id: page
    property var view: ({})
    property QtObject journey: null
    spacing: 12

    function lineKind(kind) {
        return kind === "wait" ? FRLine.Wait : kind === "warn" ? FRLine.Warn : kind === "done" ? FRLine.Done : FRLine.Quiet
    }

    FRHeading {
        objectName: "reviewHeading"
        width: page.width
        title: page.view.heading.title
        lead: page.view.heading.lead
    }
    Rectangle {
        width: page.width
        height: summary.implicitHeight + 8
        radius: 12
        color: page.Environment.palette.quietFill
        Column {
            id: summary
            objectName: "summary"
            x: 4
            y: 4
            width: parent.width - 8
            Repeater {
                model: page.view.rows
                CDReviewRow {
                    objectName: "row_" + modelData.title
                    width: summary.width
                    title: modelData.title
                    value: modelData.value
                    line: modelData.line || ""
                    change: modelData.change || ""
                    swatch: modelData.swatch ? page.view.colour : ""
                    last: modelData.last
                    onChangeAsked: step => { if (page.journey) page.journey.go(step) }
                }
            }
        }
    }
    CDMounting {
        objectName: "mounting"
        width: page.width
        mounting: page.view.mounting
        locked: page.view.locked
        onChosen: (which, checked) => { if (page.journey) page.journey.setMounting(which, checked) }
    }
    Repeater {
        model: page.view.lines
        FRLine {
            objectName: "status_" + index
            width: page.width
            kind: page.lineKind(modelData.kind)
            text: modelData.text
        }
    }
}
