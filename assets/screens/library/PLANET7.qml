import QtQuick
import "../components"

// Planet 7 of the carousel: social studies.
Planet {
    name: "مطالعات اجتماعی"
    color: "#3a8fd9"
    continents: true
    clouds: true
}
