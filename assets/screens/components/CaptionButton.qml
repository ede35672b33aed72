import QtQuick

// A rounded button with a Persian caption and an optional symbol drawn before it.
Item {
    id: root
    property string caption: ""
    property string symbol: ""
    property color color: "#2f86d6"
    property int fontSize: 26
    width: 200
    height: 72

    HitArea {}

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 5
        radius: height / 2
        color: Qt.darker(root.color, 1.35)
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 5
        radius: height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.color, 1.25) }
            GradientStop { position: 1; color: root.color }
        }
    }
    Row {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -2
        spacing: 10
        layoutDirection: Qt.RightToLeft
        Text {
            visible: root.symbol !== ""
            text: root.symbol
            font.family: "DejaVu Sans"
            font.pixelSize: root.fontSize + 2
            color: "#ffffff"
        }
        Text {
            text: root.caption
            font.family: "DejaVu Sans"
            font.bold: true
            font.pixelSize: root.fontSize
            color: "#ffffff"
        }
    }
}
