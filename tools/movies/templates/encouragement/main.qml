import QtQuick
import QtQuick.Shapes
import QtQuick.Timeline
import MiratyMovie 1.0
import "data.js" as Data

// An encouragement after a scored exercise: a burst of stars around "well done".
// 48 frames at 24 frames per second, played over the exercise.
Movie {
    id: movie
    width: 1000
    height: 600
    totalFrames: 48
    frameRate: 24

    Rectangle {
        anchors.fill: parent
        color: "#00000000"
    }

    Repeater {
        id: burst
        model: Data.rays
        Rectangle {
            required property int index
            readonly property real angle: index * 2 * Math.PI / Data.rays
            readonly property real reach: 60 + movie.currentFrame * 6
            x: 500 + reach * Math.cos(angle) - 20
            y: 300 + reach * Math.sin(angle) - 20
            width: 40
            height: 40
            radius: 20
            rotation: movie.currentFrame * 8
            color: index % 2 ? Data.accent : "#ffd54a"
            opacity: 1 - movie.currentFrame / movie.totalFrames
        }
    }

    Rectangle {
        id: badge
        objectName: "badge"
        x: 300
        y: 200
        width: 400
        height: 200
        radius: 40
        color: Data.accent
        border.color: "#ffffff"
        border.width: 8
        transformOrigin: Item.Center
        Text {
            anchors.centerIn: parent
            text: Data.words
            font.family: "DejaVu Sans"
            font.pixelSize: 72
            font.bold: true
            color: "#ffffff"
        }
    }

    MovieSound { objectName: "cheer"; source: "cheer.wav"; frame: 1 }

    Timeline {
        startFrame: 1
        endFrame: movie.totalFrames
        currentFrame: movie.currentFrame
        enabled: true
        KeyframeGroup {
            target: badge; property: "scale"
            Keyframe { frame: 1; value: 0.2 }
            Keyframe { frame: 12; value: 1.15; easing.type: Easing.OutBack }
            Keyframe { frame: 20; value: 1 }
        }
    }
}
