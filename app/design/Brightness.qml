import QtQuick

// Brightness for a layer: `amount` (−1 to 1) added to each colour channel of the layer's pixels in
// proportion to their coverage. Used as `layer.effect` while a control's brightness is not 0, so a
// control at rest draws without a layer. The software renderer draws no shader; there the layer
// shows as it is.
ShaderEffect {
    property var source
    property real amount: 0
    // Resolved here: a plain relative URL would resolve against the file that uses the effect.
    fragmentShader: Qt.resolvedUrl("shaders/brightness.frag.qsb")
}
