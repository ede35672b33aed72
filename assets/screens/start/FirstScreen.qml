import QtQuick
import "../components"

// The first screen: shown while the app asks for storage and fetches the start-up banner.
Item {
    width: 1280
    height: 720

    SpaceBackground { anchors.fill: parent }
    Planet {
        x: 640
        y: 300
        radius: 120
        color: "#f08a24"
        ring: true
        ringColor: "#ffe08a"
        face: true
        name: "میراتی"
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 560
        text: "آموزش پایهٔ پنجم دبستان"
        font.family: "DejaVu Sans"
        font.pixelSize: 34
        color: "#ffffff"
    }
}
