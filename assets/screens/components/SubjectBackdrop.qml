import QtQuick

// Background of a subject's screens: a light tint, a coloured band with the title and a small
// planet, and soft dots.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    property color color: "#2f86d6"
    property color tint: "#eef3f8"
    // colour of the bars beside the stage on screens of another shape
    readonly property color backdrop: tint
    width: 1280
    height: 720

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#ffffff" }
            GradientStop { position: 1; color: root.tint }
        }
    }
    Repeater {
        model: 14
        Rectangle {
            required property int index
            width: 18 + (index * 7) % 30
            height: width
            radius: width / 2
            x: (index * 293) % 1240
            y: 140 + (index * 157) % 560
            color: root.color
            opacity: 0.07
        }
    }
    Rectangle {
        width: parent.width
        height: 120
        color: root.color
    }
    // the subject's little planet with its ring: a picture, not a button (no outline, no
    // pressed look)
    Item {
        x: 34
        y: 20
        width: 96
        height: 80
        Rectangle {
            x: 14
            y: 6
            width: 68
            height: 68
            radius: 34
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.lighter(root.color, 1.45) }
                GradientStop { position: 1; color: Qt.darker(root.color, 1.1) }
            }
        }
        Rectangle {
            x: 0
            y: 33
            width: 96
            height: 14
            radius: 7
            rotation: -16
            color: "transparent"
            border.color: Qt.lighter(root.color, 1.7)
            border.width: 3
            opacity: 0.85
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.subtitle === "" ? 24 : 10
        text: root.title
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 52
        color: "#ffffff"
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.subtitle !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: 76
        text: root.subtitle
        font.family: "DejaVu Sans"
        font.pixelSize: 26
        color: "#ffffff"
        opacity: 0.9
    }
}
