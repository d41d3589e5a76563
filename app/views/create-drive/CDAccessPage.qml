import QtQuick
import Pelk.FirstRun

// The access page: its heading, the two choices (everyone first), the people picker while only the
// people added may open it, and who can open it for the choice made.
Column {
    id: page
    property var view: ({})
    property QtObject journey: null
    spacing: 12

    FRHeading { width: page.width; title: "Who can open it" }
    Column {
        width: page.width
        spacing: 8
        CDOption {
            objectName: "everyone"
            width: parent.width
            title: "Everyone on " + page.view.context.org
            line: "Members can edit. Owners and Admins manage. Guests only see what you add them to."
            selected: page.view.who === "everyone"
            enabled: !page.view.locked
            onClicked: if (page.journey) page.journey.pickWho("everyone")
        }
        CDOption {
            objectName: "onlyAdded"
            width: parent.width
            title: "Only people you add"
            line: "Owners and Admins can always open it. Everyone else opens it only once you add them."
            selected: page.view.who === "onlyAdded"
            enabled: !page.view.locked
            onClicked: if (page.journey) page.journey.pickWho("onlyAdded")
        }
    }
    CDAddPeople {
        objectName: "addPeople"
        width: page.width
        visible: page.view.who === "onlyAdded"
        picker: page.view.picker
        level: page.view.level
        locked: page.view.locked
        search: page.journey ? page.journey.search : ""
        onToggle: id => { if (page.journey) page.journey.toggle(id) }
        onLevelPicked: level => { if (page.journey) page.journey.setLevel(level) }
        onSearched: text => { if (page.journey) page.journey.search = text }
    }
    CDEffective {
        objectName: "effective"
        width: page.width
        effective: page.view.effective
    }
}
