import QtQuick
import Miraty
import "Contrast.js" as Contrast

// A rounded button with a Persian caption and an optional symbol drawn before it. Its face is
// its colour darkened until the white caption stands out 4.5:1 at the face's lightest; with
// large text the caption grows as far as the button holds it.
Item {
    id: root
    property string caption: ""
    property string symbol: ""
    property color color: "#2f86d6"
    property int fontSize: 26
    // what a press does, where the caption alone does not say it
    property string description: ""
    readonly property color face: Contrast.darkenedFor(color, "#ffffff", 4.6, 1.25)
    width: 200
    height: 72

    Accessible.role: Accessible.Button
    Accessible.name: root.caption
    Accessible.description: root.description

    HitArea {}

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 5
        radius: height / 2
        color: Qt.darker(root.face, 1.35)
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 5
        radius: height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.face, 1.25) }
            GradientStop { position: 1; color: root.face }
        }
    }
    TextMetrics {
        id: plainCaption
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: root.fontSize
        text: root.caption
    }
    Row {
        id: row
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -2
        spacing: 10
        layoutDirection: Qt.RightToLeft
        Text {
            id: symbolText
            visible: root.symbol !== ""
            text: root.symbol
            font.family: "DejaVu Sans"
            font.pixelSize: root.fontSize + 2
            color: "#ffffff"
        }
        Text {
            text: root.caption
            font.family: "DejaVu Sans"
            font.bold: true
            // large text as far as the button holds it, never smaller than the plain size
            font.pixelSize: root.fontSize * Look.textScale
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: root.fontSize
            // as wide as the plain caption at least, so the plain size draws as it always did
            width: Math.min(implicitWidth, Math.max(plainCaption.advanceWidth + 2,
                root.width - 24 - (symbolText.visible ? symbolText.width + row.spacing : 0)))
            color: "#ffffff"
        }
    }
}
