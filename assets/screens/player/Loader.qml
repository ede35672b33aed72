import QtQuick
import Miraty
import QtQuick.Shapes
import "../components"
import "placement.js" as Placement

// The player "loader". The app lays the lesson movie over this screen and then stacks the
// control panel `panel_mc` and the standalone `back` above it. The panel slides: its top
// strip (up/down toggle and back) stays in view at every height the app gives it; its band
// with the seek bar row shows only when it is raised all the way, so a lowered panel covers
// the movie with nothing but its two buttons. Every control takes presses on at least 80 x 80
// units (HitArea), reaching upwards where the stage's edge leaves no room below.
Item {
    // colour of the bars beside the stage on screens of another shape
    readonly property color backdrop: "#121a36"
    width: 1280
    height: 720
    // the part of the screen a playing movie covers with an opaque picture (the app tells it):
    // what lies wholly under it is not drawn
    property rect movieCover: Qt.rect(0, 0, 0, 0)
    function covered(x, y, w, h) {
        return movieCover.width > 0 && x >= movieCover.x && y >= movieCover.y
            && x + w <= movieCover.x + movieCover.width && y + h <= movieCover.y + movieCover.height
    }
    // a cover from top to bottom leaves the background only beside it, drawn two units under
    // the movie's edges so that no pixel between them goes undrawn
    // (a hundredth of a unit allowed for the float matrices the cover comes through)
    readonly property bool coveredDown: movieCover.width > 0 && movieCover.y <= 0.01
        && movieCover.y + movieCover.height >= height - 0.01
    readonly property real coverLeft: Math.max(0, movieCover.x + 2)
    readonly property real coverRight: Math.min(width, movieCover.x + movieCover.width - 2)

    Gradient {
        id: background
        GradientStop { position: 0; color: "#253566" }
        GradientStop { position: 1; color: "#121a36" }
    }
    Rectangle {
        visible: !parent.coveredDown
        anchors.fill: parent
        gradient: background
    }
    Rectangle {
        visible: parent.coveredDown && width > 0
        width: parent.coverLeft
        height: parent.height
        gradient: background
    }
    Rectangle {
        visible: parent.coveredDown && width > 0
        x: parent.coverRight
        width: parent.width - x
        height: parent.height
        gradient: background
    }
    // a film reel while the movie comes
    Item {
        visible: !parent.covered(x, y, width, height)
        x: 640 - 90
        y: 220
        width: 180
        height: 180
        Rectangle {
            anchors.fill: parent
            radius: 90
            color: "#3c4f8f"
            border.color: "#8fa2e0"
            border.width: 6
        }
        Repeater {
            model: 6
            Rectangle {
                required property int index
                readonly property real a: index * Math.PI / 3
                width: 40; height: 40; radius: 20
                x: 90 + 52 * Math.cos(a) - 20
                y: 90 + 52 * Math.sin(a) - 20
                color: "#121a36"
            }
        }
        Rectangle { x: 76; y: 76; width: 28; height: 28; radius: 14; color: "#8fa2e0" }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !parent.covered(x, y, width, height)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 430
        text: "فیلم آماده می‌شود…"
        font.family: "DejaVu Sans"
        font.pixelSize: 32 * Look.textScale
        color: "#dfe6ff"
    }

    BackButton {
        objectName: "back"
        x: 1280 - 20 - width
        y: 18
        accent: "#2f86d6"
    }

    Item {
        objectName: "panel_mc"
        x: 0
        y: 540.8
        width: 1280
        height: 180
        // raised all the way, with the seek bar row in view (the app places it at 540.8)
        readonly property bool raised: y + height <= 721

        Rectangle {
            visible: parent.raised
            anchors.fill: parent
            anchors.topMargin: 20
            color: "#e61b2550"
        }
        Rectangle {
            visible: parent.raised
            x: 0
            y: 20
            width: parent.width
            height: 4
            color: "#6c7ae0"
        }

        // the up/down toggle: state 1 shows "lower the panel", state 2 "raise it"
        Item {
            id: toggle
            objectName: "updnbt"
            property int frame: 1
            Accessible.role: Accessible.Button
            Accessible.name: frame === 1 ? "پایین بردن نوار فیلم" : "بالا آوردن نوار فیلم"
            x: 640 - 60
            y: 0
            width: 120
            height: 50
            // 80 high even at the lowest panel place (650.8), where 69 units are left below
            HitArea { y: -12; height: 80 }
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: "#6c7ae0"
                border.color: "#ffffff"
                border.width: 3
            }
            Shape {
                anchors.centerIn: parent
                width: 36
                height: 20
                ShapePath {
                    strokeColor: "#ffffff"
                    strokeWidth: 6
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    startX: 4; startY: toggle.frame === 1 ? 4 : 16
                    PathLine { x: 18; y: toggle.frame === 1 ? 16 : 4 }
                    PathLine { x: 32; y: toggle.frame === 1 ? 4 : 16 }
                }
            }
        }

        BackButton {
            objectName: "back"
            x: 1280 - 24 - width
            y: 2
            width: 62
            height: 62
            accent: "#6c7ae0"
            HitArea { x: -9; y: -14; width: 80; height: 80 }
        }

        // pause and play, 80 apart: their hit areas meet half way
        Item {
            objectName: "ps_bt"
            visible: parent.raised
            Accessible.role: Accessible.Button
            Accessible.name: "مکث"
            Accessible.description: "فیلم می‌ایستد؛ کلید فاصله هم همین کار را می‌کند"
            x: 40
            y: 96
            width: 64
            height: 64
            HitArea {}
            Rectangle { anchors.fill: parent; radius: 32; color: "#ffffff" }
            Rectangle { x: 20; y: 18; width: 9; height: 28; radius: 3; color: "#1b2550" }
            Rectangle { x: 35; y: 18; width: 9; height: 28; radius: 3; color: "#1b2550" }
        }
        Item {
            objectName: "ply_bt"
            visible: parent.raised
            Accessible.role: Accessible.Button
            Accessible.name: "پخش"
            Accessible.description: "فیلم پخش می‌شود؛ کلید فاصله هم همین کار را می‌کند"
            x: 120
            y: 96
            width: 64
            height: 64
            HitArea {}
            Rectangle { anchors.fill: parent; radius: 32; color: "#ffffff" }
            Shape {
                anchors.fill: parent
                ShapePath {
                    fillColor: "#1b2550"
                    strokeColor: "transparent"
                    // the fill closes the path itself: a last point on the first one leaves the
                    // fill undrawn by the OpenGL renderer
                    startX: 24; startY: 17
                    PathLine { x: 48; y: 32 }
                    PathLine { x: 24; y: 47 }
                }
            }
        }

        // the seek bar: the knob `drag` slides from x = 0 to x = Placement.trackLength; a tap
        // on the track puts the knob there
        Item {
            objectName: "prog_mc"
            visible: parent.raised
            Accessible.role: Accessible.Button
            Accessible.name: "نوار پیشروی فیلم"
            Accessible.description: "جای فیلم را عوض می‌کند؛ کلیدهای چپ و راست فیلم را عقب و جلو می‌برند"
            x: 250
            y: 110
            width: Placement.trackLength + 36
            height: 36
            HitArea { x: -40; width: parent.width + 80 }
            Rectangle {
                x: 18
                y: 13
                width: Placement.trackLength
                height: 10
                radius: 5
                // 3:1 against the panel's band
                color: "#6d7aae"
            }
            Rectangle {
                x: 18
                y: 13
                width: knob.x
                height: 10
                radius: 5
                color: "#ffc61a"
            }
            Item {
                id: knob
                objectName: "drag"
                Accessible.role: Accessible.Button
                Accessible.name: "جای فیلم"
                x: 0
                y: 0
                width: 36
                height: 36
                HitArea {}
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: "#ffffff"
                    border.color: "#ffc61a"
                    border.width: 6
                }
            }
        }
    }

    // Messages for the learner (a score that could not be saved), over the movie.
    MessageBox {
        objectName: "msg_box"
        visible: false
        x: 320
        y: 40
    }
}
