import QtQuick
import QtQuick.Shapes

// A shape with smooth edges under either scene graph. The OpenGL one draws a shape's edges
// unsmoothed unless it goes through a multisampled layer; the software one smooths them itself,
// and its layers ignore a scaled screen's pixel ratio (they come out magnified, cut to their
// top-left part), so it draws the shape directly.
Shape {
    antialiasing: true
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4
}
