import QtQuick
import "../components"

// A lesson page, one screen for every page and position: the timeline shows it at each page's
// label, once per position, and the position's model (`pageModels.page(label, position)`, made
// from the catalogue) gives one row per item: its button and, for a scored item, its star
// display below it with the stars the page's set-up found; then the position's next and
// previous buttons. Every item carries the
// name the app wires.
Item {
    id: root
    property string label
    property int position: 1
    readonly property var items: pageModels.page(label, position)
    width: 1280
    height: 720

    SubjectBackdrop {
        anchors.fill: parent
        title: root.items ? root.items.title : ""
        subtitle: root.items ? root.items.part : ""
        color: root.items ? root.items.color : "#2f86d6"
        tint: root.items ? root.items.tint : "#eef3f8"
    }
    BackButton {
        objectName: "back"
        x: 1280 - 24 - width
        y: 18
        accent: root.items ? root.items.color : "#2f86d6"
    }
    Repeater {
        model: root.items
        delegate: Item {
            id: tile
            required property string buttonName
            required property string kind
            required property string caption
            required property real cellX
            required property real cellY
            required property real cellWidth
            required property real cellHeight
            required property string starName
            required property real starCentreX
            required property real starY
            required property int stars
            width: 1280
            height: 720

            ItemButton {
                objectName: tile.buttonName
                x: tile.cellX
                y: tile.cellY
                width: tile.cellWidth
                height: tile.cellHeight
                kind: tile.kind
                caption: tile.caption
            }
            Repeater {
                model: tile.starName !== "" ? 1 : 0
                delegate: StarDisplay {
                    objectName: tile.starName
                    frame: tile.stars
                    x: tile.starCentreX - width / 2
                    y: tile.starY
                }
            }
        }
    }
    Repeater {
        model: root.items ? root.items.navButtons : []
        delegate: NavButton {
            required property var modelData
            objectName: modelData.name
            next: modelData.next
            x: next ? 40 : 1280 - 40 - width
            y: 636
            color: root.items.color
        }
    }
}
