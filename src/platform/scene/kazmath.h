// The matrix stack that the GL programs take their built-in matrix from: one stack per mode, each
// starting with the identity, column-major 4 x 4 matrices as GL expects them.
//
// Thread: the GL thread only (process-wide state, no lock).
#pragma once

namespace cocos2d {

struct kmMat4 {
    float mat[16]; // column-major: mat[col * 4 + row]
};

enum : unsigned {
    KM_GL_MODELVIEW = 0x1700,
    KM_GL_PROJECTION = 0x1701,
};

kmMat4* kmMat4Identity(kmMat4* out);
// out = a * b (b applied first). `out` may alias either input.
kmMat4* kmMat4Multiply(kmMat4* out, const kmMat4* a, const kmMat4* b);
// The orthographic projection that maps [left, right] x [bottom, top] x [-near, -far] onto the unit cube.
kmMat4* kmMat4OrthographicProjection(kmMat4* out, float left, float right, float bottom, float top,
                                     float nearVal, float farVal);

void kmGLMatrixMode(unsigned mode);
// Pushes a copy of the current mode's top matrix. Popping the last entry of a stack is a programming error.
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4* m);
// top = top * m.
void kmGLMultMatrix(const kmMat4* m);
void kmGLGetMatrix(unsigned mode, kmMat4* out);
// Resets both stacks to a single identity (when a context is replaced).
void kmGLFreeAll();

} // namespace cocos2d
