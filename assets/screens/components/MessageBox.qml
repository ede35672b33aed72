import QtQuick
import Miraty

// The hub's message box `msg_box` with its text `msg_txt` in the Persian display font.
// Authored hidden; the app shows it for a few seconds with a message.
Item {
    id: root
    width: 640
    height: 130

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: "#fffaf0"
        border.color: "#f08a24"
        border.width: 5
    }
    PersianDisplayText {
        objectName: "msg_txt"
        anchors.centerIn: parent
        width: parent.width - 40
        height: parent.height - 30
        Accessible.role: Accessible.StaticText
        Accessible.name: spokenText
    }
}
