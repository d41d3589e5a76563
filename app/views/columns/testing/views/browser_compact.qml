import QtQuick

// The three-deep row in compact density.
ThreeDeep { anchors.fill: parent; compact: true }
