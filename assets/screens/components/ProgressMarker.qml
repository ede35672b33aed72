import QtQuick

// "Downloading": a light veil over its lesson button (the lesson number and caption stay
// readable) with the bar `prog` following the transfer along its bottom edge, below the caption.
// Authored hidden; the app shows it while the lesson's pack is on its way.
Item {
    id: root
    property int frame: 1
    property color accent: "#2f86d6"
    width: 180
    height: 120

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: "#80203040"
    }
    ProgressBar {
        objectName: "prog"
        x: 16
        width: parent.width - 32
        y: parent.height - 6 - height - 3
        height: 10
        color: root.accent
        trough: "#ffffff"
    }
}
