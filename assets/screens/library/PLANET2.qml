import QtQuick
import "../components"

// Planet 2 of the carousel: Persian.
Planet {
    name: "فارسی"
    color: "#f08a24"
    bands: 4
}
