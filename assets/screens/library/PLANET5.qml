import QtQuick
import "../components"

// Planet 5 of the carousel: science.
Planet {
    name: "علوم"
    color: "#15a38c"
    ring: true
    ringTilt: 12
    ringColor: "#bff5e9"
    craters: 3
}
