import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Mounting

// The first-run window's content over a FirstRunLive (`live`): the room with the rail of a
// joining or founding run, the screen's step marked, the film's still, and the one card the
// screen calls for, 512 wide for waiting, who and storage, else 400. Every key of the cards
// reaches the controller through `act`.
FirstRunRoom {
    id: view
    objectName: "firstRunView"
    property QtObject live: null

    readonly property var screen: live ? live.screen : ({ kind: "door", step: "signIn", width: 400, value: ({}) })
    readonly property var value: screen.value || ({})
    readonly property url pitch: DriveColours.source("Pitch")

    steps: live && live.founding ? ["signIn", "setUp", "storage"] : ["signIn", "approval", "storage"]
    at: screen.step || ""
    film: FirstRunValues.filmStill
    cardWidth: screen.width || 400
    card: {
        switch (screen.kind) {
        case "browser": return browser
        case "notInvited": return notInvited
        case "waiting": return waiting
        case "approved": return approved
        case "who": return who
        case "name": return name
        case "storage": return storage
        case "allSet": return allSet
        case "joined": return joined
        default: return door
        }
    }

    readonly property FRActions act: FRActions {
        onSignIn: view.live.signIn()
        onContinueAs: email => view.live.continueAs(email)
        onDifferentAccount: view.live.differentAccount()
        onRequestAccess: view.live.requestAccess()
        onDifferentEmail: view.live.differentEmail()
        onCloseNotInvited: view.live.closeNotInvited()
        onCancel: view.live.cancel()
        onCheckNow: view.live.checkNow()
        onCarryOn: view.live.carryOn()
        onChoose: kind => view.live.choose(kind)
        onNext: view.live.next()
        onBack: view.live.back()
        onRename: name => view.live.rename(name)
        onSetUp: view.live.setUp()
        onStopWaiting: view.live.stopWaiting()
        onPick: disk => view.live.pick(disk)
        onUseDisk: view.live.useDisk()
        onOpenFinder: view.live.openFinder()
        onShowAround: view.live.showAround()
        onMakeDrive: view.live.makeDrive()
        // The recovery kit, the offline files found on a disk and the inviter's contact are not
        // offered by this version: their keys do nothing.
    }

    Component { id: door; DoorCard { lastAccount: view.value.lastAccount; note: view.value.note; pitch: view.pitch; act: view.act } }
    Component { id: browser; BrowserCard { offline: view.value.offline; pitch: view.pitch; act: view.act } }
    Component { id: notInvited; NotInvitedCard { line: view.value.line || ""; pitch: view.pitch; act: view.act } }
    Component { id: waiting; WaitingCard { waiting: view.value; act: view.act } }
    Component { id: approved; ApprovedCard { org: view.value.org || ""; pitch: view.pitch; act: view.act } }
    Component { id: who; WhoCard { kind: view.value.kind || 0; act: view.act } }
    Component { id: name; NameCard { name: view.value; act: view.act } }
    Component { id: storage; StorageCard { storage: view.value; act: view.act } }
    Component { id: joined; JoinedWelcome { joined: view.value; pitch: view.pitch; act: view.act } }
    Component { id: allSet; AllSetCard { allSet: view.value; pitch: view.pitch; act: view.act } }
}
