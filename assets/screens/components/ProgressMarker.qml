import QtQuick

// "Downloading": a veil over its lesson button with the bar `prog` following the transfer.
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
        color: "#cc203040"
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.28
        spacing: 10
        Repeater {
            model: 3
            Rectangle {
                required property int index
                width: 14
                height: 14
                radius: 7
                color: "#ffffff"
                opacity: 0.4
                SequentialAnimation on opacity {
                    running: root.visible
                    loops: Animation.Infinite
                    PauseAnimation { duration: index * 200 }
                    NumberAnimation { to: 1; duration: 300 }
                    NumberAnimation { to: 0.4; duration: 300 }
                    PauseAnimation { duration: (2 - index) * 200 }
                }
            }
        }
    }
    ProgressBar {
        objectName: "prog"
        x: 16
        width: parent.width - 32
        y: parent.height * 0.62
        height: 16
        color: root.accent
        trough: "#ffffff"
    }
}
