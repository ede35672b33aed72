import QtQuick
import Miraty
import "../components"

// The second screen: the loading percentage `loader_txt` and the spinner `loadprogress`.
// The app lays the start-up banner over this screen and keeps those two above it.
Item {
    width: 1280
    height: 720

    SpaceBackground { anchors.fill: parent }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 200
        text: "میراتی"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 96 * Look.textScale
        color: "#ffffff"
        style: Text.Raised
        styleColor: "#f08a24"
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 340
        text: "در حال آماده‌سازی…"
        font.family: "DejaVu Sans"
        font.pixelSize: 32 * Look.textScale
        color: "#dfe6ff"
    }
    LoadSpinner {
        objectName: "loadprogress"
        x: 640 - width / 2
        y: 520
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "loader_txt"
        x: 640 - 80
        y: 620
        width: 160
        height: 56
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "۰٪"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 30 * Look.textScale
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 30
        color: "#2d3f86"
        // the pill travels with the text when the app stacks it above the banner
        Rectangle {
            z: -1
            anchors.fill: parent
            radius: 28
            color: "#ffffff"
            opacity: 0.9
        }
    }
}
