import QtQuick
import QtQuick.Shapes
import Miraty
import "../components"

// The main menu "maina". The app lays the planet carousel over the middle of this screen;
// around it sit the report card, four information links and the exit button, and at the top
// the progress box `content` of the shared packs.
Item {
    width: 1280
    height: 720

    SpaceBackground { anchors.fill: parent; starCount: 80 }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        text: "میراتی"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 56 * Look.textScale
        color: "#ffffff"
        style: Text.Raised
        styleColor: "#f08a24"
    }

    // Chevrons on both sides of the carousel: a tap moves it one planet, like a swipe.
    Repeater {
        model: 2
        Item {
            required property int index
            objectName: index === 0 ? "chevron_left" : "chevron_right"
            // the left one moves the carousel back a planet, the right one on
            Accessible.role: Accessible.Button
            Accessible.name: index === 0 ? "سیارهٔ قبلی" : "سیارهٔ بعدی"
            x: index === 0 ? 0 : 1280 - width
            y: 290
            width: 110
            height: 140
        Shape {
            x: index === 0 ? 30 : 40
            y: 35
            width: 40
            height: 70
            opacity: 0.8
            ShapePath {
                strokeColor: "#ffffff"
                strokeWidth: 8
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                startX: index === 0 ? 32 : 8; startY: 6
                PathLine { x: index === 0 ? 8 : 32; y: 35 }
                PathLine { x: index === 0 ? 32 : 8; y: 64 }
            }
        }
        }
    }

    CaptionButton {
        objectName: "karnameh"
        x: 1280 - 20 - width
        y: 20
        width: 230
        height: 78
        caption: "کارنامه"
        description: "دیدن نمره‌های همهٔ درس‌ها"
        symbol: "★"
        color: "#f08a24"
        fontSize: 30
    }
    Item {
        objectName: "exit_app"
        x: 20
        y: 20
        width: 78
        height: 78
        Accessible.role: Accessible.Button
        Accessible.name: "خروج"
        Accessible.description: "بستن برنامه"
        HitArea {}
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "#e5533d"
            border.color: "#ffffff"
            border.width: 5
        }
        Text {
            Accessible.ignored: true  // the button says it
            anchors.centerIn: parent
            text: "✕"
            font.family: "DejaVu Sans"
            font.bold: true
            font.pixelSize: 38
            color: "#ffffff"
        }
    }

    CaptionButton {
        objectName: "aboutbt"
        x: 1280 - 40 - width
        y: 626
        width: 260
        caption: "دربارهٔ ما"
        description: "صفحهٔ دربارهٔ ما را در مرورگر باز می‌کند"
        symbol: "☺"
        color: "#15a38c"
    }
    CaptionButton {
        objectName: "helpbt"
        x: 1280 - 40 - 260 - 33 - width
        y: 626
        width: 260
        caption: "راهنما"
        description: "صفحهٔ راهنما را در مرورگر باز می‌کند"
        symbol: "?"
        color: "#2f86d6"
    }
    CaptionButton {
        objectName: "sokhanbt"
        x: 40 + 260 + 33
        y: 626
        width: 260
        caption: "سخن ما"
        description: "صفحهٔ سخن ما را در مرورگر باز می‌کند"
        symbol: "✉"
        color: "#9b59b6"
    }
    CaptionButton {
        objectName: "friendbt"
        x: 40
        y: 626
        width: 260
        caption: "معرفی به دوستان"
        description: "صفحهٔ معرفی به دوستان را در مرورگر باز می‌کند"
        symbol: "♥"
        color: "#e0478f"
        fontSize: 24
    }

    // Progress box of the shared packs; hidden unless a download runs or has failed.
    Item {
        objectName: "content"
        visible: false
        x: 340
        y: 104
        width: 600
        height: 100
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "#fffaf0"
            border.color: "#f08a24"
            border.width: 4
        }
        PersianDisplayText {
            objectName: "content_txt"
            x: 20
            y: 8
            width: parent.width - 40
            height: 50
            Accessible.role: Accessible.StaticText
            Accessible.name: spokenText
        }
        ProgressBar {
            objectName: "content_prog"
            x: 30
            y: 66
            width: parent.width - 60
            height: 20
            color: "#f08a24"
        }
    }

    // Messages for the learner (a score that could not be saved).
    MessageBox {
        objectName: "msg_box"
        visible: false
        x: 320
        y: 230
    }
}
