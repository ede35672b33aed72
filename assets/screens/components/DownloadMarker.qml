import QtQuick
import QtQuick.Shapes

// "Not downloaded yet": a white outline inside its lesson button and a download badge (a
// cloud with a down arrow) in the tile's lower left corner, beside the caption. It draws
// nothing over the lesson number or the caption, which keep the button's own contrast.
// Tapping anywhere on the tile starts the download. Authored hidden; the hub shows it when
// the lesson's content is missing.
Item {
    id: root
    property int frame: 1
    property color accent: "#2f86d6"
    width: 180
    height: 120

    // the lesson button it lies on (the same place in the same hub), which names the lesson
    readonly property Item tile: {
        const siblings = parent ? parent.children : [];
        for (let i = 0; i < siblings.length; ++i) {
            const c = siblings[i];
            if (c !== root && c.x === root.x && c.y === root.y && c.number !== undefined)
                return c;
        }
        return null;
    }
    Accessible.role: Accessible.Button
    Accessible.name: "بارگیری " + (tile ? tile.Accessible.name : "درس")
    Accessible.description: "این درس هنوز بارگیری نشده است؛ برای بارگیری بزن"

    Rectangle {
        anchors.fill: parent
        anchors.margins: 5
        anchors.bottomMargin: 11
        radius: 18
        color: "transparent"
        border.color: "#d0ffffff"
        border.width: 3
    }
    Rectangle {
        id: badge
        // as wide as the corner beside the caption allows on the narrowest tiles
        width: Math.min(root.height * 0.36, root.width * 0.24, 52)
        height: width
        radius: width / 2
        x: 10
        y: root.height - 6 - 10 - height
        color: "#ffffff"
        border.color: Qt.darker(root.accent, 1.2)
        border.width: 3

        Item {
            width: 76
            height: 62
            anchors.centerIn: parent
            scale: badge.width / 96
            Rectangle { x: 6; y: 24; width: 64; height: 30; radius: 15; color: root.accent }
            Rectangle { x: 14; y: 10; width: 30; height: 30; radius: 15; color: root.accent }
            Rectangle { x: 32; y: 4; width: 34; height: 34; radius: 17; color: root.accent }
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: "#ffffff"
                    strokeWidth: 6
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    startX: 38; startY: 20
                    PathLine { x: 38; y: 46 }
                    PathMove { x: 28; y: 36 }
                    PathLine { x: 38; y: 47 }
                    PathLine { x: 48; y: 36 }
                }
            }
        }
    }
}
