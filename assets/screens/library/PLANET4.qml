import QtQuick
import "../components"

// Planet 4 of the carousel: dictation.
Planet {
    name: "املا"
    color: "#6c7ae0"
    clouds: true
}
