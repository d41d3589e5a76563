import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design
import Pelk.MainWindow

// An item's picture, clipped to a rounded rectangle of `radius`: the picture the window's previews
// (ViewEnvironment.previews) give a clip or still whose bytes are on this device, a soft
// placeholder while that first picture is read, otherwise a tile with the symbol of the item's
// kind (`quiet`: the unlit field instead). Only local clips and stills are ever asked for, once per
// identity (the item's poster key with the previews' source): a new identity starts a new load and
// the picture held so far stays until the new one lands, so an upload finishing on this device
// reloads nothing, and an item turning local goes from its glyph straight to its picture. With
// `letterbox`, a picture clearly narrower than 16:9 is fitted over a blurred copy of itself.
Item {
    id: poster
    property var item
    property color tint: "grey"  // handed to the glyph tile, which does not draw with it
    property real radius: 6
    property bool letterbox: false
    property bool quiet: false

    readonly property var previews: ViewEnvironment.previews
    readonly property bool asks: !!item && item.isOnDevice && (item.kind === "video" || item.kind === "still")
    // Reading the source ties the identity to it, not only through the key's text.
    readonly property string identity: item ? previews.posterKey(item) + "|" + previews.source : ""
    // The picture last delivered ("" for none) and whether a load has finished.
    property url landed: ""
    property bool read: false
    property size pictureSize: Qt.size(0, 0)
    readonly property bool letterboxed: letterbox && landed != ""
                                        && MainWindowValues.posterLetterboxes(pictureSize.width, pictureSize.height)
    // The picture's scale to cover the frame, and to fit inside it.
    readonly property real cover: pictureSize.width > 0 && pictureSize.height > 0
                                  ? Math.max(width / pictureSize.width, height / pictureSize.height) : 0
    readonly property real fit: pictureSize.width > 0 && pictureSize.height > 0
                                ? Math.min(width / pictureSize.width, height / pictureSize.height) : 0
    // Which of the three the poster shows: "picture", "placeholder" or "glyph".
    readonly property string showing: landed != "" ? "picture" : (asks && !read ? "placeholder" : "glyph")

    onIdentityChanged: load()
    onPreviewsChanged: load()
    Component.onCompleted: load()

    function load() {
        if (!item) return
        if (asks) {
            loader.source = previews.posterUrl(item)
        } else {
            loader.source = ""
            landed = ""
            read = true
        }
    }

    // Reads the wanted picture without showing it, so that what is shown stays until it lands.
    Image {
        id: loader
        objectName: "loader"
        visible: false
        asynchronous: true
        onStatusChanged: {
            // An empty picture is the previews' "none".
            if (status === Image.Ready && sourceSize.width > 0 && sourceSize.height > 0) {
                poster.pictureSize = sourceSize
                poster.landed = source
                poster.read = true
            } else if (status === Image.Ready || status === Image.Error) {
                poster.landed = ""
                poster.read = true
            }
        }
    }

    Item {
        id: content
        anchors.fill: parent
        // Square corners need no mask: a plain clip cuts what overflows.
        clip: poster.radius <= 0
        layer.enabled: poster.radius > 0
        layer.effect: OpacityMask { maskSource: shape }

        Rectangle {
            objectName: "placeholder"
            anchors.fill: parent
            visible: poster.showing === "placeholder"
            color: poster.Environment.palette.quietFillStrong
        }
        GlyphTile {
            objectName: "glyph"
            anchors.fill: parent
            visible: poster.showing === "glyph"
            symbol: poster.item ? poster.item.symbol : ""
            quiet: poster.quiet
        }
        // The picture's frames are laid out here rather than by fill modes: every image of the
        // poster then asks for the same pixmap, read once and shared through the engine's cache.
        Image {
            objectName: "picture"
            x: (poster.width - width) / 2
            y: (poster.height - height) / 2
            width: poster.pictureSize.width * poster.cover
            height: poster.pictureSize.height * poster.cover
            visible: poster.showing === "picture" && !poster.letterboxed
            source: poster.landed
            asynchronous: true
            smooth: true
        }
        // Made only while it shows: a list of thousands of rows makes a poster per row in view,
        // and the blur and shadow are the dearest part of one.
        Loader {
            objectName: "letterbox"
            anchors.fill: parent
            active: visible
            visible: poster.showing === "picture" && poster.letterboxed
            sourceComponent: Item {
                Image {
                    id: backing
                    x: (poster.width - width) / 2
                    y: (poster.height - height) / 2
                    width: poster.pictureSize.width * poster.cover
                    height: poster.pictureSize.height * poster.cover
                    source: poster.landed
                    asynchronous: true
                    visible: false
                }
                FastBlur {
                    objectName: "blur"
                    x: backing.x
                    y: backing.y
                    width: backing.width
                    height: backing.height
                    source: backing
                    radius: 16
                    transparentBorder: true
                    opacity: 0.75
                }
                Image {
                    id: fitted
                    x: (poster.width - width) / 2
                    y: (poster.height - height) / 2
                    width: poster.pictureSize.width * poster.fit
                    height: poster.pictureSize.height * poster.fit
                    source: poster.landed
                    asynchronous: true
                    smooth: true
                    visible: false
                }
                DropShadow {
                    objectName: "shadow"
                    x: fitted.x
                    y: fitted.y
                    width: fitted.width
                    height: fitted.height
                    source: fitted
                    color: Qt.rgba(0, 0, 0, 0.4)
                    radius: 8
                    samples: 17
                    horizontalOffset: 0
                    verticalOffset: 4
                    transparentBorder: true
                }
            }
        }
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: poster.radius
        visible: false
    }

    // The kind's symbol on a soft tile, or on the unlit field when quiet.
    component GlyphTile: Item {
        id: tile
        property string symbol
        property string label: ""
        property bool quiet: false
        UnlitField {
            objectName: "unlit"
            anchors.fill: parent
            visible: tile.quiet
            symbol: tile.symbol
        }
        Rectangle {
            anchors.fill: parent
            visible: !tile.quiet
            color: tile.Environment.palette.quietFillStrong
            Column {
                anchors.centerIn: parent
                spacing: 8
                Symbol {
                    objectName: "glyphSymbol"
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: tile.symbol
                    font: Tokens.textStyle("title2")
                    color: tile.Environment.palette.ink2
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: tile.label !== ""
                    text: tile.label
                    textFormat: Text.PlainText
                    font: Tokens.textStyle("caption")
                    color: tile.Environment.palette.ink3
                }
            }
        }
    }
}
