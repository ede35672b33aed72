import QtQuick
import Miraty
import "Contrast.js" as Contrast

// A subject tile of the report card overview: a small planet over the subject's name.
Item {
    id: root
    property string caption: ""
    property color color: "#2f86d6"
    width: 220
    height: 190

    Accessible.role: Accessible.Button
    Accessible.name: root.caption
    Accessible.description: "دیدن نمره‌های " + root.caption

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        radius: 26
        color: Qt.darker(root.color, 1.35)
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 6
        radius: 26
        color: "#ffffff"
        border.color: root.color
        border.width: 5
    }
    Rectangle {
        width: 86
        height: 86
        radius: 43
        anchors.horizontalCenter: parent.horizontalCenter
        y: 22
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.color, 1.4) }
            GradientStop { position: 1; color: root.color }
        }
        border.color: Qt.darker(root.color, 1.3)
        border.width: 3
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 124
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.caption
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: (root.caption.length > 8 ? 22 : 28) * Look.textScale
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: root.caption.length > 8 ? 22 : 28
        color: Contrast.darkenedFor(Qt.darker(root.color, 1.4), "#ffffff", 4.6, 1)
    }
}
