import QtQuick

// The stored score of one exercise: state 1 has no score yet (four empty stars), states 2 to
// 5 show one to four gold stars.
Item {
    id: root
    property int frame: 1
    width: 4 * 34 + 3 * 4
    height: 34

    Accessible.role: Accessible.StaticText
    Accessible.name: root.frame <= 1 ? "هنوز نمره‌ای نیست"
                   : ["", "", "یک", "دو", "سه", "چهار"][Math.min(root.frame, 5)] + " ستاره"

    Row {
        spacing: 4
        layoutDirection: Qt.RightToLeft
        anchors.fill: parent
        Repeater {
            model: 4
            Star {
                required property int index
                filled: index < root.frame - 1
            }
        }
    }
}
