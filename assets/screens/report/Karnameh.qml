import QtQuick
import Miraty
import "../components"
import "../components/Contrast.js" as Contrast

// The report card overview "karnameh": one button per report page, the send button and the
// two markers that tell how sending went (both authored hidden).
Item {
    // colour of the bars beside the stage on screens of another shape
    readonly property color backdrop: "#ffe1b0"
    // said when the screen comes, with speech on
    readonly property string instruction: "برای دیدن نمره‌های هر درس، روی آن بزن."
    width: 1280
    height: 720

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#fff4dc" }
            GradientStop { position: 1; color: "#ffe1b0" }
        }
    }
    Rectangle {
        x: 0; y: 0; width: parent.width; height: 120
        // the title is large text: 3:1 on the band
        color: Contrast.darkenedFor("#f08a24", "#ffffff", 3.1, 1)
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 22
        text: "★ کارنامهٔ من ★"
        font.family: "DejaVu Sans"
        font.bold: true
        font.pixelSize: 56 * Look.textScale
        color: "#ffffff"
    }
    BackButton {
        objectName: "back"
        x: 1280 - 24 - width
        y: 18
        accent: "#f08a24"
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 150
        text: parent.instruction
        font.family: "DejaVu Sans"
        font.pixelSize: 28 * Look.textScale
        color: "#7a4a12"
    }

    SubjectButton {
        objectName: "k_olum_bt"
        x: 1280 - 42 - width
        y: 220
        caption: "علوم"
        color: "#15a38c"
    }
    SubjectButton {
        objectName: "k_farsi_bt"
        x: 1280 - 42 - 244 - width
        y: 220
        caption: "فارسی"
        color: "#f08a24"
    }
    SubjectButton {
        objectName: "k_dikte_bt"
        x: 1280 - 42 - 2 * 244 - width
        y: 220
        caption: "املا"
        color: "#6c7ae0"
    }
    SubjectButton {
        objectName: "k_riazi_bt"
        x: 1280 - 42 - 3 * 244 - width
        y: 220
        caption: "ریاضی"
        color: "#e5533d"
    }
    SubjectButton {
        objectName: "k_ejtemai_bt"
        x: 42
        y: 220
        caption: "مطالعات اجتماعی"
        color: "#3a8fd9"
    }

    CaptionButton {
        objectName: "sendscore_bt"
        x: 640 - width / 2
        y: 470
        width: 340
        height: 84
        caption: "فرستادن کارنامه"
        description: "کارنامه را برای معلم می‌فرستد"
        symbol: "✉"
        color: "#2e9e5b"
        fontSize: 30
    }

    Item {
        objectName: "sendcomp"
        visible: false
        x: 700
        y: 600
        width: 520
        height: 80
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Contrast.darkenedFor("#2e9e5b", "#ffffff", 4.6, 1)
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.centerIn: parent
            text: "✔ کارنامه فرستاده شد."
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 28
            font.family: "DejaVu Sans"
            font.bold: true
            font.pixelSize: 28 * Look.textScale
            color: "#ffffff"
        }
    }
    Item {
        objectName: "errorsend"
        visible: false
        x: 60
        y: 600
        width: 560
        height: 80
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Contrast.darkenedFor("#e5533d", "#ffffff", 4.6, 1)
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.centerIn: parent
            text: "فرستادن نشد؛ دوباره امتحان کن."
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 28
            font.family: "DejaVu Sans"
            font.bold: true
            font.pixelSize: 28 * Look.textScale
            color: "#ffffff"
        }
    }
}
