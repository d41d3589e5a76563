import QtQuick

// A view's tooltip (HelpTip) made only while `shown`: views that make a tip for every item a scroll
// passes (list rows, mosaic tiles, their marks) would otherwise make a popup each and keep it. While
// it exists the tip is a child of this item, which fills its parent, and goes by `tipName`.
Loader {
    id: maker
    property string text
    property bool shown: false
    property string tipName: "tip"

    anchors.fill: parent
    active: shown
    sourceComponent: HelpTip { objectName: maker.tipName; text: maker.text; shown: maker.shown }
}
