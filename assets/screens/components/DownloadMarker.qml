import QtQuick
import QtQuick.Shapes

// "Not downloaded yet": a light veil over its lesson button, which keeps the lesson number
// readable, and a download badge (a cloud with a down arrow) in the tile's corner. Tapping
// anywhere on the tile starts the download. Authored hidden; the hub shows it when the
// lesson's content is missing.
Item {
    id: root
    property int frame: 1
    property color accent: "#2f86d6"
    width: 180
    height: 120

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: "#59203040"
    }
    Rectangle {
        id: badge
        width: Math.min(root.height * 0.4, 52)
        height: width
        radius: width / 2
        // the top corner, clear of the number and the caption below it
        x: 8
        y: 8
        color: "#ffffff"
        border.color: Qt.darker(root.accent, 1.2)
        border.width: 3

        Item {
            width: 76
            height: 62
            anchors.centerIn: parent
            scale: badge.width / 96
            Rectangle { x: 6; y: 24; width: 64; height: 30; radius: 15; color: root.accent }
            Rectangle { x: 14; y: 10; width: 30; height: 30; radius: 15; color: root.accent }
            Rectangle { x: 32; y: 4; width: 34; height: 34; radius: 17; color: root.accent }
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: "#ffffff"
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
}
