import QtQuick
import QtQuick.Shapes

// "Not downloaded yet": a veil over its lesson button with a cloud and a down arrow.
// Tapping it starts the download. Authored hidden; the hub shows it when the lesson's
// content is missing.
Item {
    id: root
    property int frame: 1
    property color accent: "#2f86d6"
    width: 180
    height: 120

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: "#cc203040"
    }
    Item {
        width: 76
        height: 62
        anchors.centerIn: parent
        Rectangle { x: 6; y: 24; width: 64; height: 30; radius: 15; color: "#ffffff" }
        Rectangle { x: 14; y: 10; width: 30; height: 30; radius: 15; color: "#ffffff" }
        Rectangle { x: 32; y: 4; width: 34; height: 34; radius: 17; color: "#ffffff" }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: root.accent
                strokeWidth: 6
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                startX: 38; startY: 20
                PathLine { x: 38; y: 46 }
                PathMove { x: 28; y: 36 }
                PathLine { x: 38; y: 47 }
                PathLine { x: 48; y: 36 }
            }
        }
    }
}
