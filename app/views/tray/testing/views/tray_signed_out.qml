import QtQuick
import Pelk.Tray

// The whole tray before anyone signs in: "Not signed in", the sign-in panel under the alerts,
// and the activity tab with nothing moving.
MenuContent {
    content: PreviewContent {
        signedOut: true
    }
}
