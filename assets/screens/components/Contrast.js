// Colour contrast as WCAG measures it, and darkening a colour until a text or mark on it (or
// it against a backdrop) stands out by a ratio.
.pragma library

function channel(v) {
    return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
}

function luminance(c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
}

function ratio(a, b) {
    const la = luminance(a), lb = luminance(b)
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
}

// c darkened (its hue and saturation kept) until `against` stands out on it by at least
// `target` (4.5 for text); `lift` is how much lighter than c the face gets at its lightest
// (a gradient's top), which must stand out too.
function darkenedFor(c, against, target, lift) {
    // colours given by name become colours
    let face = Qt.lighter(c, 1.0)
    against = Qt.lighter(against, 1.0)
    for (let i = 0; i < 60; ++i) {
        const lightest = lift > 1 ? Qt.lighter(face, lift) : face
        if (ratio(lightest, against) >= target)
            return face
        face = Qt.hsla(face.hslHue, face.hslSaturation, face.hslLightness * 0.97, 1)
    }
    return face
}
