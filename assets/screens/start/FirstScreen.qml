import QtQuick
import Miraty
import "../components"

// The first screen: shown while the app asks for storage and fetches the start-up banner.
Item {
    width: 1280
    height: 720

    SpaceBackground { anchors.fill: parent }
    // the planet's origin is its centre: it sits at (640, 300)
    Item {
        x: 640
        y: 300
    Planet {
        pressable: false
        radius: 120
        color: "#f08a24"
        ring: true
        ringColor: "#ffe08a"
        face: true
        name: "میراتی"
    }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 560
        text: "آموزش پایهٔ پنجم دبستان"
        font.family: "DejaVu Sans"
        font.pixelSize: 34 * Look.textScale
        color: "#ffffff"
    }
}
