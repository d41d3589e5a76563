import QtQuick
import Qt5Compat.GraphicalEffects
import Pelk.Design

// A floating surface: a rounded pane with a light rim and a deep soft shadow, holding the surface's
// content (its children), which is clipped to the pane's shape together with its ground. The ground
// is, in order:
//   - with reduce transparency or glassStill, the opaque surfaceRaised fill;
//   - blended within the window, what lies beneath it (Environment.glassBackdrop, the window's
//     backdrop layer) blurred under the glassFill tint;
//   - blended behind the window, the glassFill tint alone (the desktop behind is not ours to read).
// A surface that opens over the page's content rather than beside it (a menu) `covers` it: the
// content is not part of the backdrop the glass blurs, so through the tint alone it would show as
// crisp as ever; covering glass lays the window's page colour (bg) under the blur, which is what a
// blur as deep as the glass's makes of a page of text.
// The rim is a 1 stroke inside the edge: edgeStrong with increased contrast, else a gradient from
// the top-leading to the bottom-trailing corner. The shadow is black at 65 % (dark) or 18 %
// (light), blurred 32, 24 down. Settings change only the branch drawn; geometry never moves.
Item {
    id: glass
    enum Blending { WithinWindow, BehindWindow }

    property real radius: Tokens.metrics.rCard
    property int blending: FluidGlass.WithinWindow
    property bool covers: false
    default property alias content: contentArea.data

    readonly property Item beneath: Environment.glassBackdrop
    readonly property bool dark: Environment.dark
    readonly property var palette_: Environment.palette
    readonly property bool opaque: Environment.reduceTransparency || Environment.glassStill
    readonly property bool contrast: Environment.increaseContrast
    readonly property real shapeRadius: Math.min(radius, width / 2, height / 2)

    RectangularGlow {
        objectName: "shadow"
        x: 0
        y: 24
        width: glass.width
        height: glass.height
        glowRadius: 32
        spread: 0
        cornerRadius: glass.shapeRadius + glowRadius
        color: Qt.rgba(0, 0, 0, glass.dark ? 0.65 : 0.18)
    }

    // The ground and the content, clipped to the shape as one.
    Item {
        id: ground
        objectName: "ground"
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: ground.width; height: ground.height; radius: glass.shapeRadius }
        }

        Rectangle {
            objectName: "opaqueGround"
            anchors.fill: parent
            visible: glass.opaque
            color: glass.palette_.surfaceRaised
        }
        Rectangle {
            objectName: "coveringGround"
            anchors.fill: parent
            visible: !glass.opaque && glass.covers
            color: glass.palette_.bg
        }
        ShaderEffectSource {
            id: under
            visible: false
            sourceItem: glass.beneath
            // A mapping is no binding of the items' places: every ancestor's place is read here so
            // the glass maps again whenever one moves (a menu placed by its popup after it is made,
            // an island in a scrolled row, a tile in a scrolled mosaic), where it had blurred the
            // backdrop where it stood when first drawn.
            sourceRect: {
                for (let above = glass.parent; above; above = above.parent) void (above.x + above.y)
                if (!glass.beneath) return Qt.rect(0, 0, 0, 0)
                return glass.mapToItem(glass.beneath, 0, 0, glass.width, glass.height)
            }
            live: true
            hideSource: false
        }
        FastBlur {
            objectName: "blur"
            anchors.fill: parent
            visible: !glass.opaque && glass.blending === FluidGlass.WithinWindow && glass.beneath !== null
            source: under
            radius: 32
        }
        Rectangle {
            objectName: "tint"
            anchors.fill: parent
            visible: !glass.opaque
            color: glass.palette_.glassFill
        }
        Item {
            id: contentArea
            objectName: "content"
            anchors.fill: parent
        }
    }

    Rectangle {
        id: rimShape
        anchors.fill: parent
        radius: glass.shapeRadius
        color: "transparent"
        border.width: 1
        border.color: "white"
        visible: false
    }
    Rectangle {
        objectName: "solidRim"
        anchors.fill: parent
        radius: glass.shapeRadius
        color: "transparent"
        border.width: 1
        border.color: glass.palette_.edgeStrong
        visible: glass.contrast
    }
    LinearGradient {
        objectName: "gradientRim"
        anchors.fill: parent
        visible: !glass.contrast
        source: rimShape
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: glass.dark ? Qt.rgba(1, 1, 1, 0.34) : Qt.rgba(1, 1, 1, 1) }
            GradientStop {
                position: 1 / 3
                color: glass.dark ? Qt.rgba(glass.palette_.ink.r, glass.palette_.ink.g, glass.palette_.ink.b, 0.16)
                                  : Qt.rgba(1, 1, 1, 0.85)
            }
            GradientStop {
                position: 2 / 3
                color: glass.dark ? Qt.rgba(glass.palette_.ink.r, glass.palette_.ink.g, glass.palette_.ink.b, 0.09)
                                  : Qt.rgba(1, 1, 1, 0.35)
            }
            GradientStop {
                position: 1
                color: glass.dark ? Qt.rgba(glass.palette_.ink.r, glass.palette_.ink.g, glass.palette_.ink.b, 0.16)
                                  : Qt.rgba(1, 1, 1, 1)
            }
        }
    }
}
