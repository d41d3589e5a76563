import QtQuick
import Pelk.FirstRun

// The name page: its heading, the name field (Return submits it) and the name's problem as a
// warning line once there is one.
Column {
    id: page
    property var view: ({})
    property QtObject journey: null
    spacing: 12

    FRHeading {
        width: page.width
        title: "Name your drive"
        lead: "Name it after the project. Everyone on " + page.view.context.org + " sees this name."
    }
    FRField {
        objectName: "nameField"
        width: page.width
        label: "Drive name"
        text: page.view.name
        enabled: !page.view.locked
        onTextEdited: if (page.journey) page.journey.setName(text)
        onSubmitted: if (page.journey) page.journey.submitName()
    }
    FRLine {
        objectName: "problem"
        width: page.width
        visible: page.view.problem !== undefined
        kind: FRLine.Warn
        text: page.view.problem || ""
    }
}
