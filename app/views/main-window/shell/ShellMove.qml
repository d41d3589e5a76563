import QtQuick
import Pelk.Design

// The animation of one change of the shell: `motion` is the token the shell chose for it
// (MainWindowShell.layerMotion or shellMotion); "" moves at once. The shell's layers and what its
// slots draw put it in a Behavior enabled while `motion` is set.
NumberAnimation {
    property string motion
    duration: motion !== "" ? Tokens.duration(motion) : 0
    easing: motion !== "" ? Tokens.easing(motion) : Tokens.easing("micro")
}
