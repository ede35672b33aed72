import QtQuick
import QtQuick.Shapes
import QtQuick.Timeline
import MiratyMovie 1.0
import "data.js" as Data

// An exercise: "how many stars do you see?" The stars come in over the first 24 frames, then
// the movie waits for the learner's tap on one of three answers. A wrong answer asks again; the
// right one reports the time bands to the host, which scores the elapsed time.
Movie {
    id: movie
    width: 1000
    height: 600
    totalFrames: 48
    frameRate: 24
    property bool answered: false

    onCurrentFrameChanged: if (currentFrame === 24 && !answered) stop()

    function answer(value) {
        if (answered) return
        if (value !== Data.count) {
            feedback.text = Data.tryAgain
            wrong.play()
            return
        }
        answered = true
        feedback.text = Data.right
        right.play()
        play()
        host.evaluate(Data.bands[0], Data.bands[1], Data.bands[2], Data.bands[3],
                      Data.bands[4], Data.bands[5], Data.bands[6], Data.bands[7])
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Data.colorTop }
            GradientStop { position: 1; color: Data.colorBottom }
        }
    }

    Text {
        x: 40
        y: 24
        width: 860  // clear of the player's back button in the top right corner
        horizontalAlignment: Text.AlignRight
        text: Data.title
        font.family: "DejaVu Sans"
        font.pixelSize: 30
        color: "#e8f0ff"
    }
    Text {
        objectName: "question"
        x: 40
        y: 80
        width: 920
        horizontalAlignment: Text.AlignHCenter
        text: Data.question
        font.family: "DejaVu Sans"
        font.pixelSize: 48
        font.bold: true
        color: "#ffffff"
    }

    Row {
        id: stars
        objectName: "stars"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 170
        spacing: 30
        Repeater {
            model: Data.count
            Shape {
                width: 100
                height: 100
                ShapePath {
                    fillColor: "#ffd54a"
                    strokeColor: "#ffffff"
                    strokeWidth: 3
                    startX: 50; startY: 0
                    PathLine { x: 62; y: 36 }
                    PathLine { x: 100; y: 36 }
                    PathLine { x: 69; y: 60 }
                    PathLine { x: 80; y: 98 }
                    PathLine { x: 50; y: 75 }
                    PathLine { x: 20; y: 98 }
                    PathLine { x: 31; y: 60 }
                    PathLine { x: 0; y: 36 }
                    PathLine { x: 38; y: 36 }
                    PathLine { x: 50; y: 0 }
                }
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 330
        spacing: 60
        Repeater {
            model: Data.choices
            Rectangle {
                required property var modelData
                objectName: "answer_" + modelData
                width: 150
                height: 150
                radius: 75
                color: "#ffffff"
                border.color: Data.accent
                border.width: 8
                Text {
                    anchors.centerIn: parent
                    text: Data.digits[modelData]
                    font.family: "DejaVu Sans"
                    font.pixelSize: 72
                    font.bold: true
                    color: "#1b2550"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: movie.answer(modelData)
                }
            }
        }
    }

    Text {
        id: feedback
        objectName: "feedback"
        x: 40
        y: 488  // clear of the player's panel toggle below the movie
        width: 920
        horizontalAlignment: Text.AlignHCenter
        font.family: "DejaVu Sans"
        font.pixelSize: 40
        color: "#ffe9a8"
    }

    MovieSound { objectName: "tune"; source: "tune.wav"; frame: 1 }
    MovieSound { id: right; objectName: "right"; source: "right.wav" }
    MovieSound { id: wrong; objectName: "wrong"; source: "wrong.wav" }

    Timeline {
        startFrame: 1
        endFrame: movie.totalFrames
        currentFrame: movie.currentFrame
        enabled: true
        KeyframeGroup {
            target: stars; property: "opacity"
            Keyframe { frame: 1; value: 0 }
            Keyframe { frame: 24; value: 1 }
        }
        KeyframeGroup {
            target: stars; property: "scale"
            Keyframe { frame: 1; value: 0.3 }
            Keyframe { frame: 24; value: 1 }
            Keyframe { frame: 36; value: 1.15 }
            Keyframe { frame: 48; value: 1 }
        }
    }
}
