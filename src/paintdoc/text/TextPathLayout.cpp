// Text along a path. The tables of one layout:
//   S[0 .. N]      curve samples (N = kPathSamples)
//   L[0 .. N - 1]  L[k] = the curve's length from S[0] to S[k + 1]
//   A[0 .. n - 1]  A[i] = the advance from the text's start to the end of character i (A[-1] = 0)
// A character is placed at the sample where the previous character's advance is first exceeded, so a
// character sits at S[k] when L[k], the length up to the next sample, passes its threshold.
#include "text/TextPathLayout.h"

#include <algorithm>
#include <cmath>

namespace {

dwpoint Lerp(dwpoint a, dwpoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// De Casteljau's construction in single precision.
dwpoint BezierPoint(const dwpoint p[4], float t) {
    const dwpoint a = Lerp(p[0], p[1], t), b = Lerp(p[1], p[2], t), c = Lerp(p[2], p[3], t);
    const dwpoint d = Lerp(a, b, t), e = Lerp(b, c, t);
    return Lerp(d, e, t);
}

std::vector<float> ArcLengths(const std::vector<dwpoint>& samples) {
    std::vector<float> lengths(kPathSamples);
    float sum = 0;
    for (int i = 0; i < kPathSamples; ++i) {
        const float dx = samples[i + 1].x - samples[i].x, dy = samples[i + 1].y - samples[i].y;
        sum += std::sqrt(dx * dx + dy * dy);
        lengths[i] = sum;
    }
    return lengths;
}

std::vector<float> Advances(const std::wstring& text, float spacing, const CharacterRightEdge& rightEdge) {
    const float space = static_cast<float>(0.5 * static_cast<double>(rightEdge(L"T")));
    const double gap = static_cast<double>(spacing * space) * 0.5;
    std::vector<float> advances(text.size());
    float previous = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t one[2] = {text[i], L'\0'};
        const float width = text[i] == L' ' ? space : rightEdge(one);
        previous = advances[i] = static_cast<float>(double(previous) + double(width) + gap);
    }
    return advances;
}

class PathPlacement {
public:
    PathPlacement(const std::wstring& text, std::vector<CHARACTER_INFO>& out, std::vector<dwpoint> samples,
                  std::vector<float> lengths, std::vector<float> advances)
        : m_text(text), m_out(out), m_S(std::move(samples)), m_L(std::move(lengths)),
          m_A(std::move(advances)) {}

    void Left() { Forward(0, 0, 0.0f); }

    void Centre() {
        const double halfAdvance = static_cast<double>(TotalAdvance()) / 2;
        const double halfLength = static_cast<double>(m_L.back()) / 2;
        int m = 0, l = 0;
        for (int i = 0; i < Count(); ++i)
            if (m_A[i] > halfAdvance) {
                m = i;
                break;
            }
        for (int k = 0; k < kPathSamples; ++k)
            if (m_L[k] > halfLength) {
                l = k;
                break;
            }
        // Walk back from the middle: character c - 1 starts where the text before the middle still fits.
        int s = 0, h = l - 1, j = l - 1, c = m;
        while (c >= 1 && j > 0) {
            const double before = halfAdvance - static_cast<double>(A(c - 2));
            int found = 0;
            for (int jj = j; jj >= 1 && !found; --jj)
                if (halfLength - static_cast<double>(m_L[jj]) > before) found = jj;
            if (!found) break;
            --c;
            j = found;
            s = c;
            h = found;
        }
        h = std::max(h, 0);
        Forward(s, h, Length(h));
    }

    void Right() {
        const float total = TotalAdvance(), length = m_L.back();
        int s = 0, h = 0, j = kPathSamples;
        for (int c = Count() - 1; c >= 0; --c) {
            // The path from S[jj] to its end must be longer than the text from character c on.
            const float after = total - A(c - 1);
            int found = 0;
            for (int jj = j; jj >= 1 && !found; --jj)
                if (length - m_L[jj - 1] > after) found = jj;
            if (!found) break;
            s = c;
            h = found;
            j = found;
        }
        Forward(s, h, Length(h));
    }

private:
    int Count() const { return static_cast<int>(m_A.size()); }
    float A(int i) const { return i < 0 ? 0.0f : m_A[i]; }
    float TotalAdvance() const { return m_A.back(); }
    // L[k]; a start at the end sample (reachable with glyphs of negative width) counts the whole length.
    float Length(int k) const { return m_L[std::min(k, kPathSamples - 1)]; }

    void Place(int i, int k) { m_out.push_back({m_S[k], GetPointAngle(k, m_S), std::wstring(1, m_text[i])}); }

    void Forward(int s, int h, float base) {
        int k = h;
        for (int i = s; i < Count(); ++i) {
            Place(i, k);
            const float threshold = m_A[i] - A(s - 1) + base;
            while (k < kPathSamples && !(m_L[k] > threshold)) ++k;
            if (k >= kPathSamples) return;
        }
    }

    const std::wstring& m_text;
    std::vector<CHARACTER_INFO>& m_out;
    std::vector<dwpoint> m_S;
    std::vector<float> m_L;
    std::vector<float> m_A;
};

} // namespace

std::vector<dwpoint> SamplePath(const dwpoint controlPoints[4]) {
    std::vector<dwpoint> samples;
    samples.reserve(kPathSamples + 1);
    float t = 0;
    do {
        samples.push_back(BezierPoint(controlPoints, t));
        t = static_cast<float>(static_cast<double>(t) + 0.001);
    } while (t < 1);
    samples.push_back(controlPoints[3]);
    return samples;
}

float GetPointAngle(int index, const std::vector<dwpoint>& samples) {
    const int last = static_cast<int>(samples.size()) - 1;
    const dwpoint hi = samples[std::min(index + 1, last)], lo = samples[std::max(index - 1, 0)];
    const float dy = hi.y - lo.y, dx = hi.x - lo.x;
    return static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
}

int GetPathPoints(const dwpoint controlPoints[4], const std::wstring& text, std::vector<CHARACTER_INFO>& out,
                  TEXT_ALIGMENT alignment, float spacing, const CharacterRightEdge& rightEdge) {
    // No characters: nothing to place (the total advance below is the last character's).
    if (text.empty() || alignment == TEXT_ALIGMENT_JUSTIFIED) return 0;
    std::vector<dwpoint> samples = SamplePath(controlPoints);
    std::vector<float> lengths = ArcLengths(samples);
    PathPlacement placement(text, out, std::move(samples), std::move(lengths),
                            Advances(text, spacing, rightEdge));
    switch (alignment) {
    case TEXT_ALIGMENT_CENTER:
        placement.Centre();
        break;
    case TEXT_ALIGMENT_RIGHT:
        placement.Right();
        break;
    default:
        placement.Left();
        break;
    }
    return 0;
}
