// Matrix stack and the few 4 x 4 operations the 2D drawing needs.
#include "kazmath.h"

#include "platform/base/fatal_assert.h"

#include <vector>

namespace cocos2d {

namespace {

// Two stacks, each starting with one identity matrix and never empty. current points at the one
// chosen by kmGLMatrixMode.
struct MatrixStacks {
    std::vector<kmMat4> modelview{Identity()};
    std::vector<kmMat4> projection{Identity()};
    std::vector<kmMat4>* current = &modelview;

    static kmMat4 Identity() {
        kmMat4 m;
        kmMat4Identity(&m);
        return m;
    }
};

MatrixStacks& Stacks() {
    // The stacks are built on first use; modelview starts as current.
    static MatrixStacks stacks;
    return stacks;
}

std::vector<kmMat4>& StackFor(unsigned mode) {
    FATAL_ASSERT(mode == KM_GL_MODELVIEW || mode == KM_GL_PROJECTION);
    return mode == KM_GL_MODELVIEW ? Stacks().modelview : Stacks().projection;
}

} // namespace

kmMat4* kmMat4Identity(kmMat4* out) {
    // Column-major 4 x 4: indices 0, 5, 10 and 15 form the diagonal, which is exactly i % 5 == 0.
    for (int i = 0; i < 16; ++i) out->mat[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return out;
}

kmMat4* kmMat4Multiply(kmMat4* out, const kmMat4* a, const kmMat4* b) {
    kmMat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            // Column-major product a * b: element (row, col) is the sum over k of a(row, k) * b(k,
            // col).
            for (int k = 0; k < 4; ++k) sum += a->mat[k * 4 + row] * b->mat[col * 4 + k];
            r.mat[col * 4 + row] = sum;
        }
    }
    *out = r;
    return out;
}

kmMat4* kmMat4OrthographicProjection(kmMat4* out, float left, float right, float bottom, float top,
                                     float nearVal, float farVal) {
    kmMat4Identity(out);
    // Maps left..right to -1..1. For example, with left 0 and right 480, mat[0] = 2/480 and
    // mat[12] = -1, so x = 480 gives 1.
    out->mat[0] = 2.0f / (right - left);
    out->mat[5] = 2.0f / (top - bottom);
    out->mat[10] = -2.0f / (farVal - nearVal);
    out->mat[12] = -(right + left) / (right - left);
    out->mat[13] = -(top + bottom) / (top - bottom);
    out->mat[14] = -(farVal + nearVal) / (farVal - nearVal);
    return out;
}

void kmGLMatrixMode(unsigned mode) { Stacks().current = &StackFor(mode); }

void kmGLPushMatrix() {
    std::vector<kmMat4>& stack = *Stacks().current;
    // The push duplicates the top, so changes after it are undone by the matching pop.
    stack.push_back(stack.back());
}

void kmGLPopMatrix() {
    std::vector<kmMat4>& stack = *Stacks().current;
    // The bottom entry is never popped, so back() always has a matrix.
    FATAL_ASSERT_MSG(stack.size() > 1, "matrix stack underflow");
    stack.pop_back();
}

void kmGLLoadIdentity() { kmMat4Identity(&Stacks().current->back()); }

void kmGLLoadMatrix(const kmMat4* m) { Stacks().current->back() = *m; }

void kmGLMultMatrix(const kmMat4* m) {
    kmMat4& top = Stacks().current->back();
    // top = top * m, so m acts on vertices before the matrices already applied.
    kmMat4Multiply(&top, &top, m);
}

void kmGLGetMatrix(unsigned mode, kmMat4* out) { *out = StackFor(mode).back(); }

void kmGLFreeAll() {
    MatrixStacks& s = Stacks();
    // Each stack goes back to a single identity, with modelview current.
    s.modelview.assign(1, MatrixStacks::Identity());
    s.projection.assign(1, MatrixStacks::Identity());
    s.current = &s.modelview;
}

} // namespace cocos2d
