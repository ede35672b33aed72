import QtQuick
import QtQuick.Shapes

// Next or previous position of a lesson page. Pages read right to left, so "next" points
// left.
Item {
    id: root
    property bool next: true
    property color color: "#e5533d"
    width: 150
    height: 70

    Accessible.role: Accessible.Button
    Accessible.name: root.next ? "صفحهٔ بعد" : "صفحهٔ قبل"

    HitArea {}

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.color
        border.color: Qt.darker(root.color, 1.3)
        border.width: 3
    }
    Shape {
        width: 30
        height: 30
        anchors.verticalCenter: parent.verticalCenter
        x: root.next ? 16 : parent.width - 46
        ShapePath {
            strokeColor: "#ffffff"
            strokeWidth: 6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: root.next ? 22 : 8; startY: 3
            PathLine { x: root.next ? 8 : 22; y: 15 }
            PathLine { x: root.next ? 22 : 8; y: 27 }
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        x: root.next ? 52 : 18
        width: parent.width - 70
        horizontalAlignment: Text.AlignHCenter
        text: root.next ? "بعدی" : "قبلی"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 24
        color: "#ffffff"
    }
}
