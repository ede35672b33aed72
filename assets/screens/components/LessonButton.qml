import QtQuick
import Miraty

// A hub's lesson button: a rounded tile with the lesson's Persian number and caption in white.
// `color` is the face, at its lightest at the top; the screens generator picks a face on which
// white text keeps a contrast of at least 4.5:1. The download and progress markers drawn over
// the tile keep clear of the number and the caption.
Item {
    id: root
    property string number: ""
    property string caption: ""
    property color color: "#2f86d6"
    readonly property color textColor: "#ffffff"
    width: 180
    height: 120

    // the markers lying on it (the same place in the same hub) tell its state
    function markerOn(kind) {
        const siblings = parent ? parent.children : [];
        for (let i = 0; i < siblings.length; ++i) {
            const c = siblings[i];
            if (c !== root && c.x === root.x && c.y === root.y && c.objectName.startsWith(kind))
                return c;
        }
        return null;
    }
    readonly property Item downloadMarker: markerOn("dl_")
    readonly property Item progressMarker: markerOn("prog_")
    readonly property real downloaded: progressMarker && progressMarker.visible
        ? progressMarker.progress : -1
    Accessible.role: Accessible.Button
    Accessible.name: "درس " + root.number + (root.caption !== "" ? "، " + root.caption : "")
    Accessible.description: downloadMarker && downloadMarker.visible ? "بارگیری نشده"
        : downloaded >= 0 ? "در حال بارگیری، " + String(Math.round(downloaded * 100))
              .replace(/[0-9]/g, d => String.fromCharCode(0x06F0 + Number(d))) + " درصد"
        : "آماده؛ باز کردن درس"

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        radius: 22
        color: Qt.darker(root.color, 1.5)
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 6
        radius: 22
        gradient: Gradient {
            GradientStop { position: 0; color: root.color }
            GradientStop { position: 1; color: Qt.darker(root.color, 1.2) }
        }
    }
    Text {
        objectName: "number"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.08
        text: root.number
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: parent.height * 0.42
        color: root.textColor
        style: Text.Raised
        styleColor: Qt.darker(root.color, 1.6)
    }
    Text {
        objectName: "caption"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.6
        width: parent.width - 12
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.caption
        font.family: "DejaVu Sans"
        font.pixelSize: Math.min(24, parent.height * 0.19) * Look.textScale
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.min(24, parent.height * 0.19)
        color: root.textColor
    }
}
