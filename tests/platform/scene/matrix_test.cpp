// The matrix stack and the orthographic projection that every 2D draw goes through.
#include "platform/scene/kazmath.h"

#include <gtest/gtest.h>

namespace cocos2d {
namespace {

// Applies a column-major matrix to (x, y, 0, 1); returns x and y after the perspective divide.
void Transform(const kmMat4& m, float x, float y, float* ox, float* oy) {
    const float w = m.mat[3] * x + m.mat[7] * y + m.mat[15];
    *ox = (m.mat[0] * x + m.mat[4] * y + m.mat[12]) / w;
    *oy = (m.mat[1] * x + m.mat[5] * y + m.mat[13]) / w;
}

TEST(Matrix, OrthographicProjectionMapsCornersToUnitSquare) {
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, 200, 0, 100, -1024, 1024);
    const struct {
        float x, y, nx, ny;
    } cases[] = {{0, 0, -1, -1}, {200, 100, 1, 1}, {100, 50, 0, 0}, {200, 0, 1, -1}};
    for (const auto& c : cases) {
        float nx, ny;
        Transform(ortho, c.x, c.y, &nx, &ny);
        EXPECT_NEAR(nx, c.nx, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(ny, c.ny, 1e-6) << c.x << "," << c.y;
    }
}

TEST(Matrix, StacksAreSeparateAndPopRestores) {
    kmGLFreeAll();
    kmMat4 scale;
    kmMat4Identity(&scale);
    scale.mat[0] = 2;
    kmMat4 translate;
    kmMat4Identity(&translate);
    translate.mat[12] = 5;

    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadMatrix(&translate);
    kmGLMultMatrix(&scale); // translate * scale: scale first
    kmMat4 top;
    kmGLGetMatrix(KM_GL_MODELVIEW, &top);
    float x, y;
    Transform(top, 1, 1, &x, &y);
    EXPECT_FLOAT_EQ(x, 7); // 1 * 2 + 5
    EXPECT_FLOAT_EQ(y, 1);

    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    EXPECT_FLOAT_EQ(projection.mat[12], 0); // untouched by modelview work

    kmGLPopMatrix();
    kmGLGetMatrix(KM_GL_MODELVIEW, &top);
    Transform(top, 1, 1, &x, &y);
    EXPECT_FLOAT_EQ(x, 1);
}

TEST(MatrixDeathTest, PoppingTheLastMatrixIsAProgrammingError) {
    kmGLFreeAll();
    kmGLMatrixMode(KM_GL_PROJECTION);
    EXPECT_DEATH(kmGLPopMatrix(), "matrix stack underflow");
}

} // namespace
} // namespace cocos2d
