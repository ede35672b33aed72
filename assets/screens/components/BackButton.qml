import QtQuick
import QtQuick.Shapes

// Round back button: an arrow pointing right (the reading direction of the Persian screens
// runs right to left, so "back" points to where the learner came from).
Item {
    id: root
    property color color: "#ffffff"
    property color accent: "#2f86d6"
    width: 84
    height: 84

    Accessible.role: Accessible.Button
    Accessible.name: "بازگشت"
    Accessible.description: "برگشتن به صفحهٔ قبلی"

    HitArea {}

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.color
        border.color: root.accent
        border.width: 5
    }
    Shape {
        width: 84
        height: 84
        anchors.centerIn: parent
        scale: Math.min(root.width, root.height) / 84
        ShapePath {
            strokeColor: root.accent
            strokeWidth: 9
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 24; startY: 42
            PathLine { x: 58; y: 42 }
            PathMove { x: 44; y: 27 }
            PathLine { x: 59; y: 42 }
            PathLine { x: 44; y: 57 }
        }
    }
}
