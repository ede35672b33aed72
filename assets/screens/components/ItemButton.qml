import QtQuick
import Miraty
import QtQuick.Shapes

// An item of a lesson page. `kind` picks the icon and colour: "movie" (lesson movie),
// "exercise" (scored exercise), "test" (scored test) or "prayer" (prayer movie).
Item {
    id: root
    property string kind: "movie"
    property string caption: ""
    readonly property color color: kind === "exercise" ? "#f08a24"
                                  : kind === "test" ? "#9b59b6"
                                  : kind === "prayer" ? "#2e9e5b" : "#2f86d6"
    width: 170
    height: 110

    Accessible.role: Accessible.Button
    Accessible.name: root.caption
    Accessible.description: kind === "exercise" ? "تمرین" : kind === "test" ? "آزمون"
                          : kind === "prayer" ? "نیایش" : "فیلم درس"

    HitArea {}

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 5
        radius: 20
        color: Qt.darker(root.color, 1.35)
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 5
        radius: 20
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.color, 1.3) }
            GradientStop { position: 1; color: root.color }
        }
    }
    Rectangle {
        id: badge
        width: parent.height * 0.5
        height: width
        radius: width / 2
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.07
        color: "#ffffff"

        // movie: a play triangle
        Shape {
            anchors.fill: parent
            visible: root.kind === "movie"
            ShapePath {
                fillColor: root.color
                strokeColor: "transparent"
                // the fill closes the path itself: a last point on the first one leaves the
                // fill undrawn by the OpenGL renderer
                startX: badge.width * 0.38; startY: badge.height * 0.26
                PathLine { x: badge.width * 0.76; y: badge.height * 0.5 }
                PathLine { x: badge.width * 0.38; y: badge.height * 0.74 }
            }
        }
        // exercise: a pencil
        Item {
            anchors.fill: parent
            visible: root.kind === "exercise"
            Rectangle {
                width: badge.width * 0.18
                height: badge.height * 0.62
                anchors.centerIn: parent
                rotation: 40
                radius: 2
                color: root.color
                Rectangle {
                    width: parent.width
                    height: parent.height * 0.2
                    color: "#ffd28a"
                }
            }
        }
        // test: a question mark
        Text {
            anchors.centerIn: parent
            visible: root.kind === "test"
            text: "؟"
            font.family: "DejaVu Sans"
            font.bold: true
            font.pixelSize: badge.height * 0.7
            color: root.color
        }
        // prayer: a crescent with a star
        Item {
            anchors.fill: parent
            visible: root.kind === "prayer"
            Rectangle {
                width: badge.width * 0.56; height: width; radius: width / 2
                x: badge.width * 0.16; y: badge.height * 0.22
                color: root.color
            }
            Rectangle {
                width: badge.width * 0.5; height: width; radius: width / 2
                x: badge.width * 0.3; y: badge.height * 0.16
                color: "#ffffff"
            }
            Star {
                width: badge.width * 0.26; height: width
                x: badge.width * 0.6; y: badge.height * 0.36
                filled: true
                fill: root.color
                outline: root.color
            }
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.63
        width: parent.width - 10
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.caption
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: Math.min(22, parent.height * 0.2) * Look.textScale
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.min(22, parent.height * 0.2)
        color: "#ffffff"
    }
}
