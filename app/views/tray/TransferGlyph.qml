import QtQuick
import Pelk.MainWindow

// The status mark of one transfer (a trayTransfer): the residency mark with the failed badge, or the
// uploading or downloading badge at the row's progress, paused while it waits by itself.
ResidencyMark {
    property var transfer
    badge: transfer ? transfer.glyphBadge : "downloading"
    progress: transfer ? transfer.glyphProgress : undefined
    paused: transfer ? transfer.glyphPaused : false
}
