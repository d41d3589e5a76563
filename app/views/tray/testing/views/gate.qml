import QtQuick
import Pelk.Design
import Pelk.SafeguardScenes
import Pelk.Tray

// The gate panel in the tray's column with each kind of panel open: an eject question with Wait as
// its alternate, a typed confirmation with a wrong name and its refusal, a refusal with Dismiss, a
// question without a verb, and one whose texts wrap.
Rectangle {
    width: 904
    height: Math.max(left.implicitHeight, right.implicitHeight) + 16
    color: Environment.palette.bg
    SafeguardScene { id: question; scene: "question" }
    SafeguardScene { id: typed; scene: "typed" }
    SafeguardScene { id: refused; scene: "refused" }
    SafeguardScene { id: noVerb; scene: "noVerb" }
    SafeguardScene { id: wrapping; scene: "long" }
    Column {
        id: left
        x: 8
        y: 8
        width: 424
        spacing: 12
        GatePanel { width: 424; safeguards: question.safeguards }
        GatePanel { width: 424; safeguards: typed.safeguards }
        GatePanel { width: 424; safeguards: refused.safeguards }
    }
    Column {
        id: right
        x: 472
        y: 8
        width: 424
        spacing: 12
        GatePanel { width: 424; safeguards: noVerb.safeguards }
        GatePanel { width: 424; safeguards: wrapping.safeguards }
    }
}
