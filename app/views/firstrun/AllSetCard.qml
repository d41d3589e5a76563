import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Mounting

// The end of the first run: the drive's colour landing, "You are all set." with the drive ready in
// Files and the disk that keeps its files, or, with no drive yet, what comes next; "Open in Files",
// "Make a drive" or "Done" (Return), and "Show me around". `allSet` holds drive, more, colour,
// disk, free, founded, canMake and tourOpening; absent texts are undefined.
FRCard {
    id: card
    property var allSet: ({ more: 0, canMake: false })
    property url pitch
    property FRActions act: null

    function given(v) { return v !== undefined && v !== null }
    readonly property bool hasDrive: given(allSet.drive)
    readonly property int more: Math.max(0, allSet.more || 0)
    readonly property url driveArt: given(allSet.colour) ? DriveColours.source(allSet.colour) : ""
    readonly property string readySentence: more < 1 ? allSet.drive + " is ready in Files."
                                                     : allSet.drive + " and " + more + " more "
                                                       + (more === 1 ? "drive is" : "drives are") + " ready in Files."
    readonly property string diskSentence: !given(allSet.disk) ? ""
        : " It keeps its files on " + allSet.disk
          + (given(allSet.free) ? " (" + FirstRunValues.bytesText(allSet.free) + " free)" : "") + "."

    hero: Component { FRHero { image: card.driveArt.toString() !== "" ? card.driveArt : card.pitch; celebrate: true } }

    FRHeading {
        objectName: "heading"
        title: card.hasDrive || !card.given(card.allSet.founded) ? "You are all set." : card.allSet.founded + " is ready."
        lead: card.hasDrive ? card.readySentence + card.diskSentence
              : card.given(card.allSet.founded) ? "You're signed in. Make your first drive to begin."
              : card.allSet.canMake ? "Make your first drive to begin."
              : "Your drives show up here as soon as someone adds you to one."
    }

    keys: FRKeys {
        FROpenInFiles {
            objectName: "openInFiles"
            visible: card.hasDrive
            onClicked: card.act.openFinder()
        }
        FRKey {
            objectName: "primaryKey"
            visible: !card.hasDrive
            readonly property bool makes: card.allSet.canMake || card.given(card.allSet.founded)
            text: makes ? "Make a drive" : "Done"
            onClicked: makes ? card.act.makeDrive() : card.act.carryOn()
        }
        quiet: FRQuiet {
            objectName: "showAround"
            title: "Show me around"
            busy: card.allSet.tourOpening === true
            onRun: card.act.showAround()
        }
    }
}
