import QtQuick

// Top of a report page: a coloured band with the title, then the captions of the four grade
// columns (right to left: very good, good, acceptable, needs effort). Opaque, so the list
// that scrolls under it stays out of view.
Item {
    id: root
    property string title: ""
    property color color: "#2f86d6"
    property color tint: "#eef3f8"
    // left edges of the grade columns, in screen units
    property var columns: [760, 540, 320, 100]
    width: 1280
    height: 196

    Rectangle {
        anchors.fill: parent
        color: "#ffffff"
    }
    Rectangle {
        width: parent.width
        height: 120
        color: root.color
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        text: root.title
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 52
        color: "#ffffff"
    }
    Rectangle {
        y: 128
        x: 40
        width: 1200
        height: 60
        radius: 16
        color: root.tint
        border.color: root.color
        border.width: 2
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        x: 1240 - 250
        y: 128
        width: 230
        height: 60
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        text: "درس"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 26
        color: Qt.darker(root.color, 1.5)
    }
    Repeater {
        model: ["خیلی خوب", "خوب", "قابل قبول", "نیازمند تلاش"]
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            required property int index
            required property string modelData
            x: root.columns[index]
            y: 128
            width: 200
            height: 60
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: modelData
            font.family: "DejaVu Sans"
            font.bold: true
            font.pixelSize: 24
            color: Qt.darker(root.color, 1.5)
        }
    }
}
