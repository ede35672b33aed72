import QtQuick
import "../components"

// A subject's report page, one screen for every report page: the timeline shows it at each
// page's label, and the page's model (`reportModels.report(label)`, made from the catalogue)
// gives one row per report value: a card with the lesson's caption and the four grade slots
// `a` (very good) to `d` (needs effort), the slot of the row's value marked, in the list `kar`. The list shows in a window from
// below the header down to above the stage's edge, whatever the screen's shape; only there can
// it be touched, and rows that scroll out of view fade into the page.
Item {
    id: root
    property string label
    readonly property var rows: reportModels.report(label)
    readonly property color backdrop: rows ? rows.tint : "#eef3f8"
    width: 1280
    height: 720

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#ffffff" }
            GradientStop { position: 1; color: root.backdrop }
        }
    }
    Item {
        y: 196
        width: 1280
        height: 516
        clip: true
        Item {
            objectName: "kar"
            x: 40
            y: 0
            width: 1200
            height: root.rows ? root.rows.listHeight : 0
            Repeater {
                model: root.rows
                delegate: Item {
                    id: row
                    required property string rowName
                    required property string caption
                    required property real rowY
                    required property real card
                    required property real slotY
                    required property real slotHeight
                    required property int fontSize
                    required property int grade
                    objectName: row.rowName
                    x: 0
                    y: row.rowY
                    width: 1200
                    height: row.card
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: "#ffffff"
                        border.color: root.rows.color
                        border.width: 2
                    }
                    Text {
                        x: 950
                        width: 230
                        height: parent.height
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        text: row.caption
                        font.family: "DejaVu Sans"
                        font.bold: true
                        font.pixelSize: row.fontSize
                        color: root.rows.color
                    }
                    Repeater {
                        model: root.rows.slotNames
                        delegate: GradeSlot {
                            required property int index
                            required property string modelData
                            objectName: modelData
                            frame: row.grade === 4 - index ? 2 : 1
                            x: root.rows.slotX[index]
                            y: row.slotY
                            width: 150
                            height: row.slotHeight
                            color: root.rows.color
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        visible: root.rows ? root.rows.scrolls : false
        x: 40
        y: 712 - 36
        width: 1200
        height: 36
        gradient: Gradient {
            GradientStop { position: 0; color: root.rows ? root.rows.clearTint : "transparent" }
            GradientStop { position: 1; color: root.backdrop }
        }
    }
    ReportHeader {
        title: root.rows ? root.rows.title : ""
        color: root.rows ? root.rows.color : "#2f86d6"
        tint: root.backdrop
    }
    BackButton {
        objectName: "back"
        x: 1280 - 24 - width
        y: 18
        accent: root.rows ? root.rows.color : "#2f86d6"
    }
}
