import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The right half of the window's top bar, 32 high, 8 between its parts: search always; while a
// drive folder is `browsing`, the view switch, the density switch while the columns are lit and
// the player is not showing, and the button that shows or hides the inspector. The switch is four
// 40 x 24 segments (mosaic, list, columns, cinema), 2 apart on a well of radius 8, each its symbol
// in ink when lit and ink3 otherwise; one satin key of radius 6 lies behind the lit segment and
// slides to the next on the select spring (at once under reduce motion). A segment that cannot be
// pressed says why in its tooltip. What is lit follows the page and the player; a press only
// raises the shell's signal. The density switch is the shell's (`densitySwitch`, a component),
// since the column browser that owns the density is built over this module.
//
// `page` is { drive (null without one), items (mwItem values), picked ("mosaic", "list",
// "columns", or "" for automatic) }.
Item {
    id: bar
    property var page: ({ drive: null, items: [], picked: "" })
    property bool browsing: false
    property bool cinema: false
    property bool inspector: false
    property Component densitySwitch: null

    signal search()
    signal pick(string view)
    signal playCinema()
    signal toggleInspector()

    readonly property var palette_: Environment.palette
    readonly property bool reduceMotion: Environment.reduceMotion
    readonly property var segments: BarValues.viewSegments(page, cinema)
    readonly property string litView: BarValues.litView(page)
    readonly property bool showsDensity: browsing && BarValues.showsDensitySwitch(page, cinema)
    readonly property int litIndex: {
        for (let i = 0; i < segments.length; ++i) {
            if (segments[i].lit) return i
        }
        return -1
    }
    readonly property alias searchButton: searchButton
    readonly property alias viewSwitch: viewSwitch
    readonly property alias key: key
    readonly property alias density: density
    readonly property alias inspectorButton: inspectorButton
    function segmentAt(i) { return segmentButtons.itemAt(i) }
    function segmentSymbolAt(i) { return segmentSymbols.itemAt(i) }

    implicitWidth: row.implicitWidth
    implicitHeight: 32

    Row {
        id: row
        height: 32
        spacing: 8

        GlyphButton {
            id: searchButton
            objectName: "search"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Search"
            HelpTip { objectName: "tip"; text: "Search your drives"; shown: searchButton.hovered }
            onClicked: bar.search()
            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: "magnifyingglass"
                    color: searchButton.glyphColour
                }
            }
        }

        Item {
            id: viewSwitch
            objectName: "viewSwitch"
            visible: bar.browsing
            anchors.verticalCenter: parent.verticalCenter
            width: 4 * 40 + 3 * 2 + 4
            height: 24 + 4
            Accessible.role: Accessible.Grouping
            Accessible.name: "View"
            // The key glides only once the switch has been laid out, so it appears in place.
            property bool settled: false
            Component.onCompleted: Qt.callLater(function() { viewSwitch.settled = true })

            Well {
                anchors.fill: parent
                radius: 8
            }
            // The hover and press washes, under the key; these take the clicks.
            Row {
                x: 2
                y: 2
                spacing: 2
                // Four delegates that stay while the page changes, so hover and focus stay with them.
                Repeater {
                    id: segmentButtons
                    model: 4
                    RowButton {
                        id: segment
                        required property int index
                        readonly property var modelData: bar.segments[index]
                        objectName: "segment-" + modelData.kind
                        width: 40
                        height: 24
                        radius: 6
                        enabled: modelData.enabled
                        // The symbol above the key is drawn apart and dims itself.
                        opacity: 1
                        focusPolicy: Qt.TabFocus
                        Accessible.name: modelData.name
                        Accessible.selectable: true
                        Accessible.selected: modelData.lit
                        contentItem: Item {}
                        onClicked: {
                            if (modelData.kind === "cinema") bar.playCinema()
                            else bar.pick(modelData.kind)
                        }
                    }
                }
            }
            SatinKey {
                id: key
                objectName: "key"
                radius: 6
                visible: bar.litIndex >= 0
                x: 2 + Math.max(0, bar.litIndex) * 42
                y: 2
                width: 40
                height: 24
                Behavior on x {
                    enabled: viewSwitch.settled && !bar.reduceMotion
                    NumberAnimation { duration: Tokens.duration("motionPopoverIn"); easing: Tokens.easing("motionPopoverIn") }
                }
            }
            // The symbols, over the key.
            Row {
                x: 2
                y: 2
                spacing: 2
                Repeater {
                    id: segmentSymbols
                    model: 4
                    Item {
                        id: face
                        required property int index
                        readonly property var modelData: bar.segments[index]
                        width: 40
                        height: 24
                        opacity: modelData.enabled ? 1 : 0.6
                        // A disabled button takes no hover, so the reason is told from here.
                        HoverHandler { id: hover }
                        HelpTip { objectName: "tip"; text: face.modelData.help; shown: hover.hovered }
                        Symbol {
                            objectName: "symbol"
                            anchors.centerIn: parent
                            name: parent.modelData.symbol
                            font: Tokens.textStyle("callout")
                            color: parent.modelData.lit ? bar.palette_.ink : bar.palette_.ink3
                        }
                    }
                }
            }
        }

        Loader {
            id: density
            objectName: "density"
            anchors.verticalCenter: parent.verticalCenter
            active: bar.showsDensity && bar.densitySwitch !== null
            visible: active
            sourceComponent: bar.densitySwitch
        }

        GlyphButton {
            id: inspectorButton
            objectName: "inspector"
            visible: bar.browsing
            anchors.verticalCenter: parent.verticalCenter
            tint: bar.inspector ? bar.palette_.ink : bar.palette_.ink2
            readonly property string help: bar.inspector ? "Hide details" : "Show details"
            Accessible.name: help
            HelpTip { objectName: "tip"; text: inspectorButton.help; shown: inspectorButton.hovered }
            onClicked: bar.toggleInspector()
            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: "sidebar.right"
                    color: inspectorButton.glyphColour
                }
            }
        }
    }
}
