import QtQuick

// The loading spinner: a ring of eight dots that light up in turn. Its own little
// timeline of 24 steps sets `menu` to the item that holds it on step 18.
Item {
    id: root
    property Item menu: null
    property int step: 1
    width: 84
    height: 84

    NumberAnimation on step {
        from: 1
        to: 24
        duration: 960
        loops: Animation.Infinite
    }
    onStepChanged: if (step === 18) menu = parent

    Repeater {
        model: 8
        Rectangle {
            required property int index
            readonly property real angle: index * Math.PI / 4 - Math.PI / 2
            width: 16
            height: 16
            radius: 8
            x: root.width / 2 + 32 * Math.cos(angle) - 8
            y: root.height / 2 + 32 * Math.sin(angle) - 8
            color: ["#ffc61a", "#f08a24", "#e5533d", "#e0478f", "#9b59b6", "#6c7ae0", "#2f86d6", "#15a38c"][index]
            opacity: ((Math.floor((root.step - 1) / 3) - index + 8) % 8) === 0 ? 1 : 0.35
            scale: opacity === 1 ? 1.3 : 1
        }
    }
}
