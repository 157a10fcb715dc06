// Drawing primitives over the "ShaderPosition_uColor" and textured programs.
#include "CCDrawingPrimitives.h"

#include "CCShaderCache.h"

#include <cmath>
#include <vector>

namespace cocos2d {

namespace {

ccColor4F g_drawColor{1.0f, 1.0f, 1.0f, 1.0f};

void DrawVertices(const CCPoint* vertices, unsigned count, GLenum mode, const ccColor4F& color) {
    if (!vertices || count == 0) return;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), color.r, color.g,
                                      color.b, color.a);
    ccGLEnableVertexAttribs(false);
    // CCPoint is two packed floats, so the points are the vertex array as they stand.
    static_assert(sizeof(CCPoint) == 2 * sizeof(GLfloat));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
}

void RectCorners(CCPoint origin, CCPoint destination, CCPoint out[4]) {
    out[0] = origin;
    out[1] = CCPoint(destination.x, origin.y);
    out[2] = destination;
    out[3] = CCPoint(origin.x, destination.y);
}

} // namespace

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { g_drawColor = ccColor4F{r, g, b, a}; }

void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    ccDrawColor4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination) {
    const CCPoint points[2] = {origin, destination};
    DrawVertices(points, 2, GL_LINES, g_drawColor);
}

void ccDrawPoly(const CCPoint* vertices, unsigned numberOfPoints, bool closePolygon) {
    DrawVertices(vertices, numberOfPoints, closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, g_drawColor);
}

void ccDrawSolidPoly(const CCPoint* vertices, unsigned numberOfPoints, ccColor4F color) {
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
    if (segments == 0) return;
    std::vector<CCPoint> points;
    points.reserve(segments + 2);
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    for (unsigned i = 0; i <= segments; ++i) {
        const float a = step * static_cast<float>(i) + angle;
        points.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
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

void ccDrawTexturedQuad(GLuint texture, const GLfloat* positions, const GLfloat* texCoords) {
    ccGLEnableVertexAttribs(true);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace cocos2d
