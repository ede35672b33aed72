import QtQuick
import QtQuick.Timeline
import MiratyMovie 1.0
import "data.js" as Data

// The teaser: the app's name with its eight planets turning around it.
Movie {
    id: movie
    width: 1000
    height: 600
    totalFrames: 120
    frameRate: 24

    Rectangle { anchors.fill: parent; color: "#121a36" }

    Repeater {
        model: Data.planetColors
        Rectangle {
            required property int index
            required property var modelData
            readonly property real angle: index * Math.PI / 4 + movie.currentFrame * Math.PI / 60
            x: 500 + 240 * Math.cos(angle) - 30
            y: 300 + 160 * Math.sin(angle) - 30
            width: 60
            height: 60
            radius: 30
            color: modelData
        }
    }

    Text {
        id: name
        objectName: "title"
        anchors.centerIn: parent
        text: Data.title
        font.family: "DejaVu Sans"
        font.pixelSize: 96
        font.bold: true
        color: "#ffffff"
    }

    MovieSound { objectName: "tune"; source: "tune.wav"; frame: 1 }

    Timeline {
        startFrame: 1
        endFrame: movie.totalFrames
        currentFrame: movie.currentFrame
        enabled: true
        KeyframeGroup {
            target: name; property: "opacity"
            Keyframe { frame: 1; value: 0 }
            Keyframe { frame: 30; value: 1 }
        }
    }
}
