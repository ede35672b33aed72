#pragma once
// Whether a movie's picture is opaque all over, told from its items without looking at a pixel:
// one plain item of its stage, a few levels down (a rectangle of an opaque colour or gradient,
// square-cornered, upright, fully shown, with no layer) covers the whole area drawn. A picture
// known opaque is copied onto the window without blending, and nothing under it is drawn.
#include <QQuickItem>
#include <QSizeF>

namespace miraty::platform::qt {

// area: what the picture covers, in the root's units.
bool coveredOpaque(const QQuickItem& root, QSizeF area);

}  // namespace miraty::platform::qt
