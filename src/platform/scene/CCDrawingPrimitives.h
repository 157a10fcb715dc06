// Immediate drawing of lines, polygons and textured quads in the current space (the projection and
// modelview on the matrix stack), with the standard programs of the shader cache.
//
// Colours are used as given (no premultiplication) and blending is left as the caller set it.
// Thread: the GL thread only.
#pragma once

#include "ccTypes.h"

#include <epoxy/gl.h>

namespace cocos2d {

// The colour of the outline draws below (ccDrawPoly, ccDrawRect, ccDrawCircle); white at start.
void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);

// An open or closed line through `numberOfPoints` points.
void ccDrawPoly(const CCPoint* vertices, unsigned numberOfPoints, bool closePolygon);
// A filled convex polygon in `color`; the outline colour stays as it was.
void ccDrawSolidPoly(const CCPoint* vertices, unsigned numberOfPoints, ccColor4F color);
// The outline of the axis-aligned rectangle with opposite corners `origin` and `destination`.
void ccDrawRect(CCPoint origin, CCPoint destination);
// The same rectangle filled with `color`; the outline colour stays as it was.
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
// A circle of `segments` straight pieces starting at `angle` (radians), optionally with a radius drawn.
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned segments, bool drawLineToCenter);

// Enables exactly the vertex attributes the scene's programs read (position 0, texture coordinates 2
// when `texCoords`), disables the colour attribute and unbinds any vertex buffer, so client-side arrays
// are read.
void ccGLEnableVertexAttribs(bool texCoords);
// Draws one triangle strip of four vertices (bottom-left, bottom-right, top-left, top-right) with
// `texture` on unit 0. The program must be current with its uniforms set. positions and texCoords hold
// 8 floats each.
void ccDrawTexturedQuad(GLuint texture, const GLfloat* positions, const GLfloat* texCoords);

// While it lives, drawing is clipped to the rectangle (0, 0, width, height) of the current space (the
// window-aligned box around it, within any clip already in force); the scissor state found is put back
// when it goes.
class ccClipToRect {
public:
    ccClipToRect(float width, float height);
    ~ccClipToRect();
    ccClipToRect(const ccClipToRect&) = delete;
    ccClipToRect& operator=(const ccClipToRect&) = delete;

private:
    GLboolean m_wasClipping = GL_FALSE;
    GLint m_oldBox[4] = {0, 0, 0, 0};
};

} // namespace cocos2d
