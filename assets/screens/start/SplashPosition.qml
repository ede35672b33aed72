import QtQuick
import QtQuick.Shapes
import "../components"

// One frame of the splash run (81 positions, one per display update): a little rocket
// crosses the sky from right to left past the planets while the title rises.
Item {
    id: root
    property int position: 1
    readonly property real t: (Math.max(1, Math.min(81, position)) - 1) / 80
    width: 1280
    height: 720

    SpaceBackground { anchors.fill: parent; starCount: 40 }

    Repeater {
        model: 8
        Rectangle {
            required property int index
            readonly property real a: index * Math.PI / 4 + root.t * Math.PI
            width: 46
            height: 46
            radius: 23
            x: 640 + 420 * Math.cos(a) - 23
            y: 390 + 140 * Math.sin(a) - 23
            color: ["#2e9e5b", "#f08a24", "#9b59b6", "#6c7ae0", "#15a38c", "#e5533d", "#3a8fd9", "#e0478f"][index]
            border.color: Qt.darker(color, 1.4)
            border.width: 3
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 330 - 90 * root.t
        opacity: Math.min(1, root.t * 2)
        text: "میراتی"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 80 + 30 * root.t
        color: "#ffffff"
        style: Text.Raised
        styleColor: "#f08a24"
    }
    // the rocket
    Item {
        x: 1300 - 1450 * root.t
        y: 560 - 160 * Math.sin(root.t * Math.PI)
        width: 120
        height: 50
        rotation: -12 * Math.cos(root.t * Math.PI)
        Shape {
            anchors.fill: parent
            ShapePath {
                fillColor: "#ffb300"
                strokeColor: "transparent"
                startX: 96; startY: 12
                PathLine { x: 120 + 20 * ((root.position % 3) / 2); y: 25 }
                PathLine { x: 96; y: 38 }
            }
            ShapePath {
                fillColor: "#ffffff"
                strokeColor: "#9aa7c7"
                strokeWidth: 2
                startX: 0; startY: 25
                PathQuad { x: 40; y: 8; controlX: 12; controlY: 8 }
                PathLine { x: 96; y: 8 }
                PathLine { x: 96; y: 42 }
                PathLine { x: 40; y: 42 }
                PathQuad { x: 0; y: 25; controlX: 12; controlY: 42 }
            }
            ShapePath {
                fillColor: "#e5533d"
                strokeColor: "transparent"
                startX: 78; startY: 8
                PathLine { x: 100; y: -6 }
                PathLine { x: 96; y: 8 }
                PathMove { x: 78; y: 42 }
                PathLine { x: 100; y: 56 }
                PathLine { x: 96; y: 42 }
            }
        }
        Rectangle {
            x: 38; y: 15; width: 20; height: 20; radius: 10
            color: "#6cc7ff"
            border.color: "#2f86d6"
            border.width: 3
        }
    }
}
