// Drawing primitives over the "ShaderPosition_uColor" and textured programs.
#include "CCDrawingPrimitives.h"

#include "CCShaderCache.h"
#include "kazmath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cocos2d {

namespace {

// The outline colour shared by ccDrawPoly, ccDrawRect and ccDrawCircle. Only ccDrawColor4F changes
// it; the filled draws take their colour per call and never touch it.
ccColor4F g_drawColor{1.0f, 1.0f, 1.0f, 1.0f};

// A null array or a zero count draws nothing. Otherwise it binds the uniform-colour program,
// uploads the built-in matrices, then u_color, and points the position attribute at the caller's
// points.
void DrawVertices(const CCPoint* vertices, unsigned count, GLenum mode, const ccColor4F& color) {
    if (!vertices || count == 0) return;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), color.r, color.g,
                                      color.b, color.a);
    // Unbinding any array buffer here makes the pointer below read as an address in client memory,
    // not as an offset into a buffer.
    ccGLEnableVertexAttribs(false);
    // CCPoint is two packed floats, so the points are the vertex array as they stand.
    static_assert(sizeof(CCPoint) == 2 * sizeof(GLfloat));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
}

// The corners go round the rectangle in order, so both the line loop and the fan trace its edge
// without crossing. For example, (0,0) and (4,2) give (0,0), (4,0), (4,2), (0,2).
void RectCorners(CCPoint origin, CCPoint destination, CCPoint out[4]) {
    out[0] = origin;
    out[1] = CCPoint(destination.x, origin.y);
    out[2] = destination;
    out[3] = CCPoint(origin.x, destination.y);
}

} // namespace

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { g_drawColor = ccColor4F{r, g, b, a}; }

void ccDrawPoly(const CCPoint* vertices, unsigned numberOfPoints, bool closePolygon) {
    // GL_LINE_LOOP adds the segment from the last point back to the first; GL_LINE_STRIP leaves it
    // open.
    DrawVertices(vertices, numberOfPoints, closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, g_drawColor);
}

void ccDrawSolidPoly(const CCPoint* vertices, unsigned numberOfPoints, ccColor4F color) {
    // A fan from the first vertex covers the inside correctly only when the polygon is convex.
    DrawVertices(vertices, numberOfPoints, GL_TRIANGLE_FAN, color);
}

void ccDrawRect(CCPoint origin, CCPoint destination) {
    CCPoint corners[4];
    RectCorners(origin, destination, corners);
    ccDrawPoly(corners, 4, true);
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    CCPoint corners[4];
    RectCorners(origin, destination, corners);
    ccDrawSolidPoly(corners, 4, color);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned segments,
                  bool drawLineToCenter) {
    // Zero segments would divide by zero in the step below.
    if (segments == 0) return;
    std::vector<CCPoint> points;
    // The rim has segments + 1 points, plus one more for the centre.
    points.reserve(segments + 2);
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    // The loop includes i == segments, so the last rim point lands back on the first (angle + 2π)
    // and closes the strip. For example, 4 segments give 5 points at 0, 90, 180, 270 and 360
    // degrees past angle.
    for (unsigned i = 0; i <= segments; ++i) {
        const float a = step * static_cast<float>(i) + angle;
        points.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
    // Appended after the closing rim point, the centre makes the strip end with a radius.
    if (drawLineToCenter) points.push_back(center);
    DrawVertices(points.data(), static_cast<unsigned>(points.size()), GL_LINE_STRIP, g_drawColor);
}

void ccGLEnableVertexAttribs(bool texCoords) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    glDisableVertexAttribArray(kCCVertexAttrib_Color);
    if (texCoords)
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    else
        glDisableVertexAttribArray(kCCVertexAttrib_TexCoords);
}

// No program is bound here; the one already current draws the strip.
void ccDrawTexturedQuad(GLuint texture, const GLfloat* positions, const GLfloat* texCoords) {
    ccGLEnableVertexAttribs(true);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The rectangle's corners go through the current matrices and viewport to window pixels.
ccClipToRect::ccClipToRect(float width, float height) {
    // Both corners (0,0) and (width,height), with z = 0, are multiplied by projection × modelview
    // and divided by w. The result is then mapped from [-1,1] to viewport pixels. For example,
    // with viewport (0,0,800,600), x = 0 after the divide gives pixel 400.
    kmMat4 projection, modelview, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&mvp, &projection, &modelview);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    float xs[2], ys[2];
    for (int i = 0; i < 2; ++i) {
        const float x = i ? width : 0.0f, y = i ? height : 0.0f;
        const float* m = mvp.mat;
        // The matrix is column-major: m[3], m[7] and m[15] form the w row, and z = 0 leaves
        // m[8..11] unused.
        const float w = m[3] * x + m[7] * y + m[15];
        xs[i] = viewport[0] + (((m[0] * x + m[4] * y + m[12]) / w) * 0.5f + 0.5f) * viewport[2];
        ys[i] = viewport[1] + (((m[1] * x + m[5] * y + m[13]) / w) * 0.5f + 0.5f) * viewport[3];
    }
    // The scissor state is saved before it is changed, so the destructor can put it back.
    m_wasClipping = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, m_oldBox);
    // Taking the min of the two corners handles mirrored axes. Flooring the low edge and ceiling
    // the span covers partly covered pixels: xs 10.4 and 50.2 give left 10 and width ceil(39.8) =
    // 40.
    GLint left = static_cast<GLint>(std::floor(std::min(xs[0], xs[1])));
    GLint bottom = static_cast<GLint>(std::floor(std::min(ys[0], ys[1])));
    GLint right = left + static_cast<GLint>(std::ceil(std::fabs(xs[1] - xs[0])));
    GLint top = bottom + static_cast<GLint>(std::ceil(std::fabs(ys[1] - ys[0])));
    // Intersecting with the box already in force lets nested clips only narrow.
    if (m_wasClipping) {
        left = std::max(left, m_oldBox[0]);
        bottom = std::max(bottom, m_oldBox[1]);
        right = std::min(right, m_oldBox[0] + m_oldBox[2]);
        top = std::min(top, m_oldBox[1] + m_oldBox[3]);
    }
    glEnable(GL_SCISSOR_TEST);
    // An empty intersection becomes a zero-size box, which clips everything rather than passing a
    // negative size.
    glScissor(left, bottom, std::max(0, right - left), std::max(0, top - bottom));
}

ccClipToRect::~ccClipToRect() {
    // If scissoring was on, the old box comes back and the test stays enabled; otherwise the test
    // is switched off.
    if (m_wasClipping)
        glScissor(m_oldBox[0], m_oldBox[1], m_oldBox[2], m_oldBox[3]);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace cocos2d
