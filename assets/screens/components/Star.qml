import QtQuick
import QtQuick.Shapes

// One five-pointed star, filled or as an empty outline.
Shape {
    id: root
    property bool filled: false
    property color fill: "#ffc61a"
    property color outline: "#c98a00"
    width: 34
    height: 34

    function points() {
        const pts = [];
        const cx = width / 2, cy = height / 2 + height * 0.04;
        const outer = width / 2, inner = outer * 0.45;
        for (let i = 0; i <= 10; ++i) {
            const r = (i % 2 === 0) ? outer : inner;
            const a = -Math.PI / 2 + i * Math.PI / 5;
            pts.push(Qt.point(cx + r * Math.cos(a), cy + r * Math.sin(a)));
        }
        return pts;
    }

    ShapePath {
        strokeColor: root.filled ? root.outline : "#76838f"  // an empty star 3:1 on white
        strokeWidth: 2.5
        joinStyle: ShapePath.RoundJoin
        fillColor: root.filled ? root.fill : "#f2f4f7"
        PathPolyline { path: root.points() }
    }
}
