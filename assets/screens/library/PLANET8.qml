import QtQuick
import "../components"

// Planet 8 of the carousel: storyteller.
Planet {
    name: "قصه‌گو"
    color: "#e0478f"
    face: true
    ring: true
    ringColor: "#ffe08a"
}
