import QtQuick
import Pelk.Design
import Pelk.FirstRun

// One first-run card in the room, as the window shows it, for people to look at: the rail of a
// joining or founding run at the card's step, the card `cardWidth` wide, the still when the picture
// gives one (else the plain pitch room) and actions that only record. The render tool waits on
// `ready`.
FirstRunRoom {
    id: shown
    property bool founding: false
    readonly property bool ready: true
    readonly property FRActions act: FRActions {}
    steps: founding ? ["signIn", "setUp", "storage"] : ["signIn", "approval", "storage"]
}
