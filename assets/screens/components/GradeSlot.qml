import QtQuick

// One grade box of a report row: state 1 empty, state 2 marked with a check.
Item {
    id: root
    property int frame: 1
    property color color: "#2e9e5b"
    width: 150
    height: 44

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.frame === 2 ? root.color : "#ffffff"
        border.color: root.frame === 2 ? Qt.darker(root.color, 1.3) : "#7d8a97"  // an empty box 3:1 on white
        border.width: 2
    }
    Text {
        anchors.centerIn: parent
        visible: root.frame === 2
        text: "✔"
        font.family: "DejaVu Sans"
        font.pixelSize: parent.height * 0.6
        color: "#ffffff"
    }
}
