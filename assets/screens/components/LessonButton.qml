import QtQuick

// A hub's lesson button: a rounded tile with the lesson's Persian number and caption.
Item {
    id: root
    property string number: ""
    property string caption: ""
    property color color: "#2f86d6"
    width: 180
    height: 120

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        radius: 22
        color: Qt.darker(root.color, 1.35)
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 6
        radius: 22
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.color, 1.25) }
            GradientStop { position: 1; color: root.color }
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.08
        text: root.number
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: parent.height * 0.42
        color: "#ffffff"
        style: Text.Raised
        styleColor: Qt.darker(root.color, 1.6)
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.62
        width: parent.width - 12
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.caption
        font.family: "DejaVu Sans"
        font.pixelSize: Math.min(24, parent.height * 0.19)
        color: "#ffffff"
    }
}
