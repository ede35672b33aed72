import QtQuick
import Miraty
import QtQuick.Shapes
import "Contrast.js" as Contrast

// A planet of the main menu carousel with its subject's name below. The clip's origin is
// the centre of the planet: the item sits half its size up and to the left of its origin.
Item {
    id: root
    property string name: ""
    property color color: "#2f86d6"
    property real radius: 130
    property bool ring: false
    property real ringTilt: -14
    property color ringColor: "#ffe08a"
    property int bands: 0
    property int craters: 0
    property bool clouds: false
    property bool face: false
    property bool sparkles: false
    property bool moon: false
    property bool continents: false

    // a carousel planet is pressed to open its subject; the first screen's only shows
    property bool pressable: true
    Accessible.role: pressable ? Accessible.Button : Accessible.Graphic
    Accessible.name: root.name
    Accessible.description: pressable ? "باز کردن درس‌های " + root.name : ""

    width: 2 * radius + 140
    height: 2 * radius + 120
    x: -width / 2
    y: -height / 2

    readonly property real cx: width / 2
    readonly property real cy: radius + 60

    // back half of the ring
    Shape {
        anchors.fill: parent
        visible: root.ring
        transform: Rotation { origin.x: root.cx; origin.y: root.cy; angle: root.ringTilt }
        ShapePath {
            strokeColor: root.ringColor
            strokeWidth: 16
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: root.cx; centerY: root.cy
                radiusX: root.radius * 1.45; radiusY: root.radius * 0.38
                startAngle: 180; sweepAngle: 180
            }
        }
    }
    // the body
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.darker(root.color, 1.3)
            strokeWidth: 4
            fillGradient: RadialGradient {
                centerX: root.cx - root.radius * 0.35; centerY: root.cy - root.radius * 0.4
                centerRadius: root.radius * 1.6
                focalX: centerX; focalY: centerY
                GradientStop { position: 0; color: Qt.lighter(root.color, 1.55) }
                GradientStop { position: 0.55; color: root.color }
                GradientStop { position: 1; color: Qt.darker(root.color, 1.6) }
            }
            PathAngleArc {
                centerX: root.cx; centerY: root.cy
                radiusX: root.radius; radiusY: root.radius
                startAngle: 0; sweepAngle: 360
            }
        }
    }
    // bands across the body
    Repeater {
        model: root.bands
        Shape {
            id: band
            required property int index
            anchors.fill: parent
            readonly property real dy: root.radius * (-0.6 + 1.2 * (index + 0.5) / root.bands)
            readonly property real half: Math.sqrt(root.radius * root.radius - dy * dy) * 0.96
            ShapePath {
                strokeColor: Qt.rgba(1, 1, 1, 0.35)
                strokeWidth: root.radius * 0.12
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                startX: root.cx - band.half; startY: root.cy + band.dy
                PathQuad {
                    x: root.cx + band.half; y: root.cy + band.dy
                    controlX: root.cx; controlY: root.cy + band.dy + root.radius * 0.14
                }
            }
        }
    }
    // craters
    Repeater {
        model: root.craters
        Rectangle {
            required property int index
            readonly property var spots: [[-0.4, -0.2, 0.26], [0.25, 0.3, 0.2], [0.35, -0.4, 0.14],
                [-0.15, 0.5, 0.12], [0.05, -0.05, 0.1]]
            width: root.radius * spots[index % 5][2] * 2
            height: width
            radius: width / 2
            x: root.cx + root.radius * spots[index % 5][0] - width / 2
            y: root.cy + root.radius * spots[index % 5][1] - height / 2
            color: Qt.darker(root.color, 1.25)
            border.color: Qt.darker(root.color, 1.5)
            border.width: 3
            opacity: 0.8
        }
    }
    // continents
    Repeater {
        model: root.continents ? 3 : 0
        Rectangle {
            required property int index
            readonly property var blobs: [[-0.45, -0.25, 0.5, 0.32], [0.1, 0.15, 0.55, 0.3],
                [-0.2, 0.5, 0.35, 0.18]]
            x: root.cx + root.radius * blobs[index][0]
            y: root.cy + root.radius * blobs[index][1]
            width: root.radius * blobs[index][2]
            height: root.radius * blobs[index][3]
            radius: height / 2
            color: "#58b368"
            opacity: 0.9
        }
    }
    // clouds
    Repeater {
        model: root.clouds ? 3 : 0
        Rectangle {
            required property int index
            readonly property var puffs: [[-0.55, -0.35, 0.6], [0.05, 0.05, 0.7], [-0.35, 0.45, 0.5]]
            x: root.cx + root.radius * puffs[index][0]
            y: root.cy + root.radius * puffs[index][1]
            width: root.radius * puffs[index][2]
            height: root.radius * 0.16
            radius: height / 2
            color: "#ffffff"
            opacity: 0.85
        }
    }
    // a friendly face
    Item {
        anchors.fill: parent
        visible: root.face
        Rectangle {
            x: root.cx - root.radius * 0.38; y: root.cy - root.radius * 0.22
            width: root.radius * 0.2; height: width * 1.2; radius: width / 2; color: "#3a2340"
        }
        Rectangle {
            x: root.cx + root.radius * 0.18; y: root.cy - root.radius * 0.22
            width: root.radius * 0.2; height: width * 1.2; radius: width / 2; color: "#3a2340"
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: "#3a2340"
                strokeWidth: root.radius * 0.07
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                startX: root.cx - root.radius * 0.3; startY: root.cy + root.radius * 0.2
                PathQuad {
                    x: root.cx + root.radius * 0.3; y: root.cy + root.radius * 0.2
                    controlX: root.cx; controlY: root.cy + root.radius * 0.55
                }
            }
        }
        Rectangle {
            x: root.cx - root.radius * 0.62; y: root.cy + root.radius * 0.08
            width: root.radius * 0.22; height: width * 0.6; radius: height / 2
            color: "#ff8fb8"; opacity: 0.8
        }
        Rectangle {
            x: root.cx + root.radius * 0.4; y: root.cy + root.radius * 0.08
            width: root.radius * 0.22; height: width * 0.6; radius: height / 2
            color: "#ff8fb8"; opacity: 0.8
        }
    }
    // front half of the ring
    Shape {
        anchors.fill: parent
        visible: root.ring
        transform: Rotation { origin.x: root.cx; origin.y: root.cy; angle: root.ringTilt }
        ShapePath {
            strokeColor: root.ringColor
            strokeWidth: 16
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: root.cx; centerY: root.cy
                radiusX: root.radius * 1.45; radiusY: root.radius * 0.38
                startAngle: 0; sweepAngle: 180
            }
        }
    }
    // a small moon
    Rectangle {
        visible: root.moon
        width: root.radius * 0.36; height: width; radius: width / 2
        x: root.cx + root.radius * 0.95; y: root.cy - root.radius * 1.0
        gradient: Gradient {
            GradientStop { position: 0; color: "#ffffff" }
            GradientStop { position: 1; color: "#c9c2e0" }
        }
    }
    // sparkles around the planet
    Repeater {
        model: root.sparkles ? 4 : 0
        Star {
            required property int index
            readonly property var at: [[-1.25, -0.9], [1.2, 0.7], [-1.1, 0.85], [0.9, -1.15]]
            width: 26 + (index % 2) * 10; height: width
            x: root.cx + root.radius * at[index][0] - width / 2
            y: root.cy + root.radius * at[index][1] - height / 2
            filled: true
            fill: "#fff3a8"
            outline: "#ffd23f"
        }
    }
    // the subject's name
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.cy + root.radius + 12
        width: nameText.implicitWidth + 48
        height: 52
        radius: 26
        color: "#ffffff"
        border.color: root.color
        border.width: 4
        Text {
            id: nameText
            anchors.centerIn: parent
            text: root.name
            font.family: "DejaVu Sans"
            font.bold: true
            font.pixelSize: 28 * Look.textScale
            color: Contrast.darkenedFor(Qt.darker(root.color, 1.4), "#ffffff", 4.6, 1)
        }
    }
}
