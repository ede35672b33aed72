import QtQuick

// A rounded progress bar: `progress` runs from 0 to 1 and is set by the app while a
// download runs. It fills from the right, as Persian reads.
Item {
    id: root
    property real progress: 0
    property color color: "#2f86d6"
    property color trough: "#e4ecf5"
    width: 200
    height: 18

    // "downloading, 40 percent", the number in Persian digits
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "در حال بارگیری، " + String(Math.round(root.progress * 100))
        .replace(/[0-9]/g, d => String.fromCharCode(0x06F0 + Number(d))) + " درصد"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.trough
        border.color: Qt.darker(root.trough, 1.25)
        border.width: 1
    }
    Rectangle {
        x: parent.width - 2 - width
        y: 2
        height: parent.height - 4
        radius: height / 2
        width: Math.max(height, (parent.width - 4) * Math.max(0, Math.min(1, root.progress)))
        visible: root.progress > 0
        color: root.color
    }
}
