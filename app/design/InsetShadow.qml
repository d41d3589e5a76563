import QtQuick

// A black inner shadow of a rounded rectangle (radius `radius`, a capsule at half the shorter side),
// laid over a well's fill: `shadowOpacity`, blurred `blur`, moved by `offset`. It takes no clicks. The
// software renderer draws no shader and so no shadow.
ShaderEffect {
    property real radius: 0
    property real blur: 2
    property point offset: Qt.point(0, 1)
    property real shadowOpacity: 0.45
    readonly property size size: Qt.size(width, height)
    enabled: false
    // Resolved here: a plain relative URL would resolve against the file that uses the effect.
    fragmentShader: Qt.resolvedUrl("shaders/inset_shadow.frag.qsb")
}
