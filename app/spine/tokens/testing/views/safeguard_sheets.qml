import QtQuick
import Pelk.Design
import Pelk.SafeguardScenes

// The test sheet in each state of the panel, side by side: a tier-1 question with an alternate,
// a typed-name question refused for the wrong case, the forged-token refusal, and a question whose
// long texts wrap.
Rectangle {
    color: Environment.palette.bg
    Grid {
        x: 16
        y: 16
        columns: 2
        spacing: 16
        Repeater {
            model: ["question", "typed", "refused", "long"]
            Item {
                id: cell
                required property string modelData
                width: 400
                height: 260
                SafeguardScene { id: scene; scene: cell.modelData }
                SafeguardSheet { safeguards: scene.safeguards }
            }
        }
    }
}
