import QtQuick
import QtQuick.Shapes
import QtQuick.Timeline
import MiratyMovie 1.0
import "data.js" as Data

// A lesson movie: the subject, lesson and item shown over a short animated scene, with a tune
// at the start. 96 frames at 24 frames per second.
Movie {
    id: movie
    width: 1000
    height: 600
    totalFrames: 96
    frameRate: 24

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Data.colorTop }
            GradientStop { position: 1; color: Data.colorBottom }
        }
    }

    // a planet that crosses the scene
    Rectangle {
        id: planet
        objectName: "planet"
        width: 140
        height: 140
        radius: 70
        y: 330
        color: Data.accent
        border.color: "#ffffff"
        border.width: 6
        Rectangle {
            x: -30; y: 60; width: 200; height: 20; radius: 10
            color: "transparent"; border.color: "#ffffffaa"; border.width: 4
        }
    }

    // a star that turns and grows
    Shape {
        id: star
        x: 780
        y: 80
        width: 120
        height: 120
        transformOrigin: Item.Center
        ShapePath {
            fillColor: "#ffd54a"
            strokeColor: "#ffffff"
            strokeWidth: 3
            startX: 60; startY: 0
            PathLine { x: 74; y: 44 }
            PathLine { x: 120; y: 44 }
            PathLine { x: 82; y: 72 }
            PathLine { x: 96; y: 118 }
            PathLine { x: 60; y: 90 }
            PathLine { x: 24; y: 118 }
            PathLine { x: 38; y: 72 }
            PathLine { x: 0; y: 44 }
            PathLine { x: 46; y: 44 }
            PathLine { x: 60; y: 0 }
        }
    }

    Column {
        id: titles
        x: 60
        y: 60
        spacing: 18
        Text {
            objectName: "subject"
            text: Data.subject
            font.family: "DejaVu Sans"
            font.pixelSize: 64
            font.bold: true
            color: "#ffffff"
        }
        Text {
            objectName: "lesson"
            text: Data.lesson
            font.family: "DejaVu Sans"
            font.pixelSize: 44
            color: "#e8f0ff"
        }
        Text {
            objectName: "item"
            text: Data.item
            font.family: "DejaVu Sans"
            font.pixelSize: 36
            color: "#ffe9a8"
        }
    }

    // the frame counter, on a dark pill above where the player's panel rises
    Rectangle {
        x: 820
        y: 396
        width: 150
        height: 44
        radius: 22
        color: "#99101830"
        Text {
            objectName: "frame_counter"
            anchors.centerIn: parent
            text: movie.currentFrame + " / " + movie.totalFrames
            font.family: "DejaVu Sans"
            font.pixelSize: 26
            color: "#ffffff"
        }
    }

    MovieSound { objectName: "tune"; source: "tune.wav"; frame: 1 }

    Timeline {
        startFrame: 1
        endFrame: movie.totalFrames
        currentFrame: movie.currentFrame
        enabled: true
        KeyframeGroup {
            target: planet; property: "x"
            Keyframe { frame: 1; value: -160 }
            Keyframe { frame: 96; value: 1000; easing.type: Easing.InOutQuad }
        }
        KeyframeGroup {
            target: star; property: "rotation"
            Keyframe { frame: 1; value: 0 }
            Keyframe { frame: 96; value: 360 }
        }
        KeyframeGroup {
            target: star; property: "scale"
            Keyframe { frame: 1; value: 0.4 }
            Keyframe { frame: 48; value: 1.2 }
            Keyframe { frame: 96; value: 1 }
        }
        KeyframeGroup {
            target: titles; property: "opacity"
            Keyframe { frame: 1; value: 0 }
            Keyframe { frame: 18; value: 1 }
        }
    }
}
