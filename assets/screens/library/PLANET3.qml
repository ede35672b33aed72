import QtQuick
import "../components"

// Planet 3 of the carousel: poems and tales.
Planet {
    name: "شعر و قصه"
    color: "#9b59b6"
    moon: true
    sparkles: true
    craters: 2
}
