import QtQuick

// "Downloading": the bar `prog` following the transfer along its lesson button's bottom edge,
// below the caption, on a dark trough. It draws nothing over the lesson number or the
// caption, which keep the button's own contrast. Authored hidden; the app shows it while the
// lesson's pack is on its way.
Item {
    id: root
    property int frame: 1
    property color accent: "#2f86d6"
    // how far the download is, 0 to 1 (its bar's)
    readonly property real progress: bar.progress
    width: 180
    height: 120

    Rectangle {
        x: 12
        width: parent.width - 24
        y: parent.height - 6 - height - 2
        height: 12
        radius: 6
        color: "#80203040"
    }
    ProgressBar {
        id: bar
        objectName: "prog"
        x: 16
        width: parent.width - 32
        y: parent.height - 6 - height - 4
        height: 8
        color: root.accent
        trough: "#ffffff"
    }
}
