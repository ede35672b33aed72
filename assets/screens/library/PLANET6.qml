import QtQuick
import "../components"

// Planet 6 of the carousel: mathematics.
Planet {
    name: "ریاضی"
    color: "#e5533d"
    craters: 5
}
