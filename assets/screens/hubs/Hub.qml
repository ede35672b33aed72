import QtQuick
import "../components"

// A subject's hub, one screen for every subject: the timeline shows it at each hub label, and
// the hub's model (`hubModels.hub(label)`, made from the catalogue) gives one tile per lesson
// and science poem: its lesson button, and over it the download marker (shown while the lesson
// is not installed) and the progress marker (shown while it downloads), named as the app wires
// them. Both markers stay hidden until the hub's set-up has worked the lesson out.
Item {
    id: hub
    property string label
    readonly property var tiles: hubModels.hub(label)
    width: 1280
    height: 720

    SubjectBackdrop {
        anchors.fill: parent
        title: hub.tiles ? hub.tiles.title : ""
        color: hub.tiles ? hub.tiles.color : "#2f86d6"
        tint: hub.tiles ? hub.tiles.tint : "#eef3f8"
    }
    BackButton {
        objectName: "back"
        x: 1280 - 24 - width
        y: 18
        accent: hub.tiles ? hub.tiles.color : "#2f86d6"
    }
    Repeater {
        model: hub.tiles
        delegate: Item {
            id: tile
            required property string buttonName
            required property string downloadName
            required property string progressName
            required property string number
            required property string caption
            required property string face
            required property string accent
            required property real cellX
            required property real cellY
            required property real cellWidth
            required property real cellHeight
            required property int lessonState
            width: 1280
            height: 720

            LessonButton {
                objectName: tile.buttonName
                x: tile.cellX
                y: tile.cellY
                width: tile.cellWidth
                height: tile.cellHeight
                number: tile.number
                caption: tile.caption
                color: tile.face
            }
            DownloadMarker {
                objectName: tile.downloadName
                visible: tile.lessonState === 1 || tile.lessonState === 4
                x: tile.cellX
                y: tile.cellY
                width: tile.cellWidth
                height: tile.cellHeight
                accent: tile.accent
            }
            ProgressMarker {
                objectName: tile.progressName
                visible: tile.lessonState === 2
                x: tile.cellX
                y: tile.cellY
                width: tile.cellWidth
                height: tile.cellHeight
                accent: tile.accent
            }
        }
    }
    MessageBox {
        objectName: "msg_box"
        visible: false
        x: 640 - width / 2
        y: 360 - height / 2
    }
}
