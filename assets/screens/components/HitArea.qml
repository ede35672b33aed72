import QtQuick

// Where a finger hits a small control: put it inside the control, and the app takes presses
// on it as presses on the control, so the control can be hit beyond what it draws. By default
// it reaches at least `size` units each way, centred on the control; set x, y, width and
// height to reach elsewhere (towards the free side of a control at the stage's edge, never
// over a neighbour's). Draws nothing.
Item {
    // 48 dp of a 6.5-inch phone held sideways, which shows the stage at 1.5 pixels a unit
    property real size: 80
    width: Math.max(parent.width, size)
    height: Math.max(parent.height, size)
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
}
