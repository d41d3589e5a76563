import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Mounting

// The end of the first run: the drive's colour landing, "You are all set." with the drive ready in
// Files and the disk that keeps its files, or, with no drive yet, what comes next; "Open in Files",
// "Make a drive" or "Done" (Return), and "Show me around". `allSet` holds drive, more, colour,
// disk, free, founded, canMake and tourOpening; absent texts are undefined. The controller adds
// `drives`, each drive listed as { name, colour, mount } with its live mount (`mount.mounted`):
// given, the card names and counts the drives that are mounted as each mount ends, not as they
// stood when the card was made.
FRCard {
    id: card
    property var allSet: ({ more: 0, canMake: false })
    property url pitch
    property FRActions act: null

    function given(v) { return v !== undefined && v !== null }
    readonly property var listed: given(allSet.drives) ? allSet.drives : null
    // Read in the binding, so a mount that ends while the card shows reaches the sentence.
    readonly property var mounted: {
        const out = []
        if (!listed) return out
        for (let i = 0; i < listed.length; ++i) {
            const m = listed[i].mount
            if (m && m.mounted) out.push(listed[i])
        }
        return out
    }
    // The first mounted drive, else the first drive.
    readonly property var named: !listed || listed.length === 0 ? null : mounted.length > 0 ? mounted[0] : listed[0]
    readonly property bool hasDrive: listed ? named !== null : given(allSet.drive)
    readonly property string driveName: listed ? (named ? named.name : "") : (allSet.drive || "")
    readonly property var driveColour: listed ? (named ? named.colour : undefined) : allSet.colour
    readonly property bool ready: listed ? mounted.length > 0 : true
    readonly property int more: listed ? Math.max(0, mounted.length - 1) : Math.max(0, allSet.more || 0)
    readonly property url driveArt: given(driveColour) ? DriveColours.source(driveColour) : ""
    // Only a mounted drive is in Files. "X and 1 more drive" are two drives: the verb is plural.
    readonly property string readySentence: !ready ? driveName + " shows in Files once it\u2019s mounted."
        : more < 1 ? driveName + " is ready in Files."
        : driveName + " and " + more + " more " + (more === 1 ? "drive" : "drives") + " are ready in Files."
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
