import QtQuick

// Night sky behind the start-up screens and the main menu: a soft gradient with twinkles
// placed from a fixed pattern (the same on every run).
Rectangle {
    id: root
    property int starCount: 60
    // colour of the bars beside the stage on screens of another shape
    readonly property color backdrop: "#2d3f86"
    width: 1280
    height: 720
    gradient: Gradient {
        GradientStop { position: 0; color: "#1b2a5e" }
        GradientStop { position: 0.6; color: "#2d3f86" }
        GradientStop { position: 1; color: "#4b5fb0" }
    }
    Repeater {
        model: root.starCount
        Rectangle {
            required property int index
            readonly property real size: 2 + (index * 7) % 5
            x: (index * 397) % 1280
            y: (index * 211 + (index * index) % 97) % 720
            width: size
            height: size
            radius: size / 2
            color: "#ffffff"
            opacity: 0.35 + ((index * 13) % 6) / 10
        }
    }
}
