import QtQuick

// The three-deep row, roomy (render at 1200x560, and at 900x560 to scroll the root off).
ThreeDeep { anchors.fill: parent }
