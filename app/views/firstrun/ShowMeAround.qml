import QtQuick
import Pelk.Design

// The tour of where the drives live on this computer: four cards (Files, the top bar, the window,
// Eject) and a closing card, one at a time on radius-16 glass 400 wide over the scrim, which fills
// the space offered and takes every click there as `skip`. It holds no state: the presenter hands
// `index` (0 to 3 the tour's cards, 4 or more the closing card) and `missing` (no drive is
// mounted, which changes the first card's text), and moves or ends the tour on `next`, `back` and
// `skip`. "Next" (on the last card "Done") answers Return and calls `next`; "Skip", Escape and the
// backdrop call `skip`; the closing card's "Done" calls `skip`. It fades in and out with `shown`,
// at once under reduce motion or the still flag.
FocusScope {
    id: tour
    objectName: "showMeAround"
    property int index: 0
    property bool missing: false
    property bool shown: true
    signal next()
    signal back()
    signal skip()

    // The tour's cards: title, symbol and text.
    readonly property int count: 4
    function entryAt(i) {
        const table = [
            { title: "Files", symbol: "sidebar.left",
              text: "Your drives show up here like any disk. Badges on files show what's on this device." },
            { title: "The top bar", symbol: "menubar.rectangle",
              text: "Click it to see your drives, what's uploading, and anything that needs you." },
            { title: "The window", symbol: "macwindow",
              text: "Browse your drives, keep folders offline, and find settings here." },
            { title: "Eject", symbol: "eject",
              text: "Eject works like any disk. If a file is open, PELK DRIVE asks first. If a save is still "
                    + "landing, it pauses and finishes later. Your files stay safe." }
        ]
        return i >= 0 && i < table.length ? table[i] : { title: "", symbol: "", text: "" }
    }
    // The card drawn: an index below the table's start is no card of it, and shows the first.
    readonly property int card: Math.max(0, index)
    readonly property bool closing: card >= count
    readonly property var entry: entryAt(card)
    readonly property string lead: card === 0 && missing ? "Mount a drive and it appears in the Files sidebar."
                                                         : entry.text
    readonly property bool immediate: Environment.reduceMotion || Environment.motionStill

    focus: shown
    enabled: shown
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity {
        enabled: !tour.immediate
        NumberAnimation {
            duration: Tokens.duration(tour.shown ? "motionModalIn" : "motionModalOut")
            easing: Tokens.easing(tour.shown ? "motionModalIn" : "motionModalOut")
        }
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: tour.Environment.palette.overlayScrim
        MouseArea {
            objectName: "backdropArea"
            anchors.fill: parent
            onClicked: tour.skip()
        }
    }

    FluidGlass {
        id: glass
        objectName: "tourCard"
        anchors.centerIn: parent
        width: 400
        height: frame.implicitHeight
        radius: 16
        blending: FluidGlass.WithinWindow
        Accessible.role: Accessible.Dialog
        Accessible.name: tour.closing ? "That is all you need." : tour.entry.title

        // Clicks on the card stay on it rather than reaching the backdrop.
        MouseArea { anchors.fill: parent }

        FRCard {
            id: frame
            objectName: "card"
            width: parent.width
            hero: tour.closing ? doneHero : symbolHero
            back: tour.closing || tour.card === 0 ? null : function() { tour.back() }

            FRHeading {
                objectName: "heading"
                title: tour.closing ? "That is all you need." : tour.entry.title
                lead: tour.closing ? "Find this again under Support." : tour.lead
                Accessible.role: Accessible.Heading
                Accessible.name: tour.closing ? title : (tour.card + 1) + " of " + tour.count + ", " + title
            }
            Item {
                objectName: "dotsRoom"
                visible: !tour.closing
                height: dots.height + 8
                Row {
                    id: dots
                    objectName: "dots"
                    y: 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Card " + (tour.card + 1) + " of " + tour.count
                    Repeater {
                        model: tour.count
                        Rectangle {
                            objectName: "dot" + index
                            readonly property bool current: index === tour.card
                            width: current ? 16 : 6
                            height: 6
                            radius: 3
                            color: current ? tour.Environment.palette.ink : tour.Environment.palette.ink4
                            Accessible.ignored: true
                        }
                    }
                }
            }

            keys: FRKeys {
                FRKey {
                    objectName: "primaryKey"
                    text: tour.closing || tour.card === tour.count - 1 ? "Done" : "Next"
                    onClicked: tour.closing ? tour.skip() : tour.next()
                }
                quiet: FRQuiet {
                    objectName: "skip"
                    visible: !tour.closing
                    title: "Skip"
                    onRun: tour.skip()
                }
            }
        }
    }

    // The exit command: Escape, wherever the tour's focus is.
    Shortcut {
        objectName: "escape"
        sequence: "Escape"
        enabled: tour.shown
        onActivated: tour.skip()
    }

    Component { id: symbolHero; FRHero { symbol: tour.entry.symbol } }
    Component { id: doneHero; FRHero { symbol: "checkmark"; celebrate: true } }
}
