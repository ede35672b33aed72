import QtQuick
import "../components"

// Planet 1 of the carousel: Quran.
Planet {
    name: "قرآن"
    color: "#2e9e5b"
    ring: true
    ringColor: "#ffd966"
    sparkles: true
}
