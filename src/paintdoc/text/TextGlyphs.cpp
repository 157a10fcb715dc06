// The engine's glyphs and the helpers they draw through.
//
// Blending. Targets hold premultiplied colour. Texture glyphs come out of the text-style programs already
// premultiplied and blend with (one, one minus source alpha). The other helpers take the context's
// straight colour and blend colour by source alpha and alpha by one: the same premultiplied result, and
// it stays valid where line smoothing scales a fragment's alpha by its coverage (a premultiplied colour
// would then exceed its alpha at the line's edges).
#include "text/TextGlyphs.h"

#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gpu/CDWContextInfo.h"
#include "gpu/CTexture2D.h"
#include "platform/scene/CCDrawingPrimitives.h"
#include "platform/scene/CCGLProgram.h"
#include "platform/scene/CCShaderCache.h"

namespace {

// The colour of the last helper call (red, green, blue, alpha, 0 to 1, straight).
float s_helperColor[4] = {1, 1, 1, 1};

TEXT_RENDER_CONTEXT& ContextOf(void* context) { return *static_cast<TEXT_RENDER_CONTEXT*>(context); }

void SetHelperColor(uint32_t color) {
    for (int i = 0; i < 4; ++i) s_helperColor[i] = static_cast<float>((color >> (8 * i)) & 0xff) / 255.0f;
}

dwpoint Map(const TEXT_RENDER_CONTEXT& ctx, float x, float y) {
    return DWPointApplyAffineTransform(dwpoint{x, y}, ctx.transform);
}

// Grows the bounds to include `p`; a quad's first vertex restarts bounds that are empty.
void ExtendBounds(TEXT_RENDER_CONTEXT& ctx, dwpoint p, bool firstOfQuad) {
    auto& b = ctx.drawnBounds;
    if (firstOfQuad && b.width == 0 && b.height == 0) {
        b = {p.x, p.y, 0, 0};
        return;
    }
    const float right = std::max(b.x + b.width, p.x), top = std::max(b.y + b.height, p.y);
    b.x = std::min(b.x, p.x);
    b.y = std::min(b.y, p.y);
    b.width = right - b.x;
    b.height = top - b.y;
}

// Target-pixel points drawn as `mode` with the uniform-colour program in the helper colour, blended as
// the note above says.
void DrawStraight(const std::vector<dwpoint>& points, GLenum mode) {
    if (points.empty()) return;
    cocos2d::CCGLProgram* program =
        cocos2d::CCShaderCache::sharedShaderCache()->programForKey(cocos2d::kCCShader_Position_uColor);
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), s_helperColor[0],
                                      s_helperColor[1], s_helperColor[2], s_helperColor[3]);
    cocos2d::ccGLEnableVertexAttribs(false);
    static_assert(sizeof(dwpoint) == 2 * sizeof(GLfloat));
    glVertexAttribPointer(cocos2d::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, points.data());
    ScopedBlendState blend;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
}

std::vector<dwpoint> MapAll(void* context, const float* xs, const float* ys, int count) {
    std::vector<dwpoint> points;
    if (!xs || !ys || count <= 0) return points;
    points.reserve(static_cast<size_t>(count));
    const TEXT_RENDER_CONTEXT& ctx = ContextOf(context);
    for (int i = 0; i < count; ++i) points.push_back(Map(ctx, xs[i], ys[i]));
    return points;
}

std::atomic<long> s_glyphsMade{0};

} // namespace

// ---- helpers ----

void myDrawTexture(GLuint texture, float vertices[8], const float texCoords[8], void* context) {
    TEXT_RENDER_CONTEXT& ctx = ContextOf(context);
    InitMyProgram();
    SetHelperColor(ctx.color);
    const GLOABL_OBJECT_ID id = ctx.styleIndex == 11 ? OBJECT_TEXTSTYLE11_PROGRAM : OBJECT_TEXTSTYLE0_PROGRAM;
    auto* program = static_cast<cocos2d::CCGLProgram*>(CDWContextInfo::GetCDWContextInfo()->GetObject(id));
    for (int i = 0; i < 4; ++i) {
        const dwpoint p = Map(ctx, vertices[2 * i], vertices[2 * i + 1]);
        vertices[2 * i] = p.x;
        vertices[2 * i + 1] = p.y;
        ExtendBounds(ctx, p, i == 0);
    }
    // A style whose shaders are missing draws nothing; the bounds still say where the text is.
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), s_helperColor[0],
                                      s_helperColor[1], s_helperColor[2], s_helperColor[3]);
    cocos2d::ccDrawTexturedQuad(texture, vertices, texCoords);
}

void myccDrawElements(const float* xs, const float* ys, int count, GLenum primitive, void* context) {
    SetHelperColor(ContextOf(context).color);
    DrawStraight(MapAll(context, xs, ys, count), primitive);
}

void myccDrawPoly(const float* xs, const float* ys, int count, bool closed, void* context) {
    SetHelperColor(ContextOf(context).color);
    const std::vector<dwpoint> points = MapAll(context, xs, ys, count);
    DrawStraight(points, GL_POINTS);
    DrawStraight(points, closed ? GL_LINE_LOOP : GL_LINE_STRIP);
}

void myccDrawSolidPoly(const float* xs, const float* ys, int count, void* context) {
    SetHelperColor(ContextOf(context).color);
    DrawStraight(MapAll(context, xs, ys, count), GL_TRIANGLE_FAN);
}

void myccDrawLine(dwpoint p1, dwpoint p2, void* /*context*/) { DrawStraight({p1, p2}, GL_LINES); }

// ---- contours ----

namespace {

struct ContourPoint {
    double x, y;   // 26.6 units
    double ox, oy; // outset vector: the moved edges lie one unit outside
};
using Contour = std::vector<ContourPoint>;

// Curve pieces per conic or cubic segment.
constexpr int kCurveSteps = 8;

struct Flattener {
    std::vector<Contour> contours;
    double x = 0, y = 0;

    void Add(double px, double py) {
        Contour& c = contours.back();
        if (!c.empty() && c.back().x == px && c.back().y == py) return;
        c.push_back({px, py, 0, 0});
        x = px;
        y = py;
    }
    static int MoveTo(const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        f->contours.emplace_back();
        f->Add(static_cast<double>(to->x), static_cast<double>(to->y));
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        static_cast<Flattener*>(user)->Add(static_cast<double>(to->x), static_cast<double>(to->y));
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        const double x0 = f->x, y0 = f->y;
        for (int i = 1; i <= kCurveSteps; ++i) {
            const double t = double(i) / kCurveSteps, u = 1 - t;
            f->Add(u * u * x0 + 2 * u * t * double(control->x) + t * t * double(to->x),
                   u * u * y0 + 2 * u * t * double(control->y) + t * t * double(to->y));
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        const double x0 = f->x, y0 = f->y;
        for (int i = 1; i <= kCurveSteps; ++i) {
            const double t = double(i) / kCurveSteps, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            f->Add(a * x0 + b * double(c1->x) + c * double(c2->x) + d * double(to->x),
                   a * y0 + b * double(c1->y) + c * double(c2->y) + d * double(to->y));
        }
        return 0;
    }
};

// The miter of the outward normals of the edges a->b and b->c. `outwardSign` is +1 when the outside lies
// to the left of the direction of travel.
void OutsetVector(const ContourPoint& a, ContourPoint& b, const ContourPoint& c, double outwardSign) {
    double d1x = b.x - a.x, d1y = b.y - a.y, d2x = c.x - b.x, d2y = c.y - b.y;
    const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
    if (l1 == 0 || l2 == 0) return;
    d1x /= l1, d1y /= l1, d2x /= l2, d2y /= l2;
    const double n1x = -d1y * outwardSign, n1y = d1x * outwardSign;
    const double n2x = -d2y * outwardSign, n2y = d2x * outwardSign;
    const double cosine = n1x * n2x + n1y * n2y;
    // A spike (the contour turns back on itself) would need an unbounded miter: cut it at four units.
    const double scale = 1.0 / std::max(1.0 + cosine, 2.0 / 16.0);
    b.ox = (n1x + n2x) * scale;
    b.oy = (n1y + n2y) * scale;
}

std::vector<Contour> GlyphContours(FT_GlyphSlot slot) {
    Flattener flattener;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return {};
    FT_Outline_Funcs funcs{};
    funcs.move_to = &Flattener::MoveTo;
    funcs.line_to = &Flattener::LineTo;
    funcs.conic_to = &Flattener::ConicTo;
    funcs.cubic_to = &Flattener::CubicTo;
    if (FT_Outline_Decompose(&slot->outline, &funcs, &flattener) != 0) return {};
    // TrueType outlines run clockwise around filled areas (the outside on the left), PostScript ones the
    // other way round.
    const double outward = FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_POSTSCRIPT ? -1 : 1;
    std::vector<Contour> contours;
    for (Contour& c : flattener.contours) {
        if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
        if (c.size() < 3) continue;
        const size_t n = c.size();
        for (size_t i = 0; i < n; ++i) OutsetVector(c[(i + n - 1) % n], c[i], c[(i + 1) % n], outward);
        contours.push_back(std::move(c));
    }
    return contours;
}

// ---- glyphs ----

class CEngineGlyph : public FTGlyph {
public:
    CEngineGlyph(FT_GlyphSlot slot, CGlyphFont& font)
        : FTGlyph(slot), m_font(font), m_advance(static_cast<double>(slot->advance.x) / 64.0,
                                                 static_cast<double>(slot->advance.y) / 64.0) {}

protected:
    // The context of the string being rendered; null outside a render of the font.
    void* Context() const { return m_font.GetRenderContext(); }
    CGlyphFont& m_font;
    FTPoint m_advance;
};

class COutlineGlyph : public CEngineGlyph {
public:
    COutlineGlyph(FT_GlyphSlot slot, CGlyphFont& font)
        : CEngineGlyph(slot, font), m_contours(GlyphContours(slot)), m_fOutset(font.GetOutset()) {}

    const FTPoint& Render(const FTPoint& pen, int /*renderMode*/) override {
        void* context = Context();
        if (!context) return m_advance;
        std::vector<float> xs, ys;
        for (const Contour& contour : m_contours) {
            xs.clear();
            ys.clear();
            for (const ContourPoint& p : contour) {
                xs.push_back(static_cast<float>((p.x + p.ox * m_fOutset) / 64.0 + pen.X()));
                ys.push_back(static_cast<float>((p.y + p.oy * m_fOutset) / 64.0 + pen.Y()));
            }
            myccDrawPoly(xs.data(), ys.data(), static_cast<int>(xs.size()), true, context);
        }
        return m_advance;
    }

private:
    std::vector<Contour> m_contours;
    double m_fOutset;
};

// One piece of a tessellation: a GL primitive and its points (26.6 units).
struct Tessellation {
    GLenum type;
    std::vector<double> xy;
};

struct MeshBuilder {
    std::vector<Tessellation> pieces;
    std::vector<std::unique_ptr<GLdouble[]>> made; // points the combine callback adds

    static void GLAPIENTRY Begin(GLenum type, void* user) {
        static_cast<MeshBuilder*>(user)->pieces.push_back({type, {}});
    }
    static void GLAPIENTRY Vertex(void* vertex, void* user) {
        auto* builder = static_cast<MeshBuilder*>(user);
        if (builder->pieces.empty()) return;
        const auto* p = static_cast<const GLdouble*>(vertex);
        builder->pieces.back().xy.push_back(p[0]);
        builder->pieces.back().xy.push_back(p[1]);
    }
    static void GLAPIENTRY Combine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out,
                                   void* user) {
        auto* builder = static_cast<MeshBuilder*>(user);
        builder->made.push_back(std::make_unique<GLdouble[]>(3));
        std::copy(coords, coords + 3, builder->made.back().get());
        *out = builder->made.back().get();
    }
    static void GLAPIENTRY Error(GLenum /*error*/, void* user) {
        static_cast<MeshBuilder*>(user)->failed = true;
    }
    bool failed = false;
};

using GluCallback = void(GLAPIENTRY*)();

// The outset contours tessellated into triangles, strips and fans (non-zero winding, as glyphs overlap).
std::vector<Tessellation> MakeMesh(const std::vector<Contour>& contours, double outset) {
    MeshBuilder builder;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return {};
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<GluCallback>(&MeshBuilder::Begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(&MeshBuilder::Vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<GluCallback>(&MeshBuilder::Combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(&MeshBuilder::Error));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    std::vector<std::vector<GLdouble>> points(contours.size());
    gluTessBeginPolygon(tess, &builder);
    for (size_t i = 0; i < contours.size(); ++i) {
        points[i].reserve(contours[i].size() * 3);
        for (const ContourPoint& p : contours[i]) {
            points[i].push_back(p.x + p.ox * outset);
            points[i].push_back(p.y + p.oy * outset);
            points[i].push_back(0);
        }
        gluTessBeginContour(tess);
        for (size_t k = 0; k < contours[i].size(); ++k)
            gluTessVertex(tess, &points[i][3 * k], &points[i][3 * k]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (builder.failed) return {};
    return std::move(builder.pieces);
}

class CPolygonGlyph : public CEngineGlyph {
public:
    CPolygonGlyph(FT_GlyphSlot slot, CGlyphFont& font)
        : CEngineGlyph(slot, font), m_contours(GlyphContours(slot)), m_fOutset(font.GetOutset()) {}

    const FTPoint& Render(const FTPoint& pen, int /*renderMode*/) override {
        void* context = Context();
        if (!context) return m_advance;
        std::vector<float> xs, ys;
        for (const Tessellation& piece : MakeMesh(m_contours, m_fOutset)) {
            xs.clear();
            ys.clear();
            for (size_t k = 0; k + 1 < piece.xy.size(); k += 2) {
                xs.push_back(static_cast<float>(pen.X() + piece.xy[k] / 64.0));
                ys.push_back(static_cast<float>(pen.Y() + piece.xy[k + 1] / 64.0));
            }
            myccDrawElements(xs.data(), ys.data(), static_cast<int>(xs.size()), piece.type, context);
        }
        return m_advance;
    }

private:
    std::vector<Contour> m_contours;
    double m_fOutset;
};

} // namespace

// ---- glyph texture pages ----

// Glyph coverage packed into alpha textures, row by row; a glyph taller or wider than a page gets a page
// of its own. Pages live until the font's face size changes.
class CGlyphAtlas {
public:
    struct Place {
        GLuint texture;
        float s0, t0, s1, t1;
    };
    ~CGlyphAtlas() { Clear(); }
    void Clear() {
        for (const Page& page : m_pages) glDeleteTextures(1, &page.texture);
        m_pages.clear();
    }
    // Copies the bitmap (rows of `pitch` bytes, top row first) into a page.
    Place Add(const unsigned char* rows, int width, int height, int pitch) {
        Page* page = m_pages.empty() ? nullptr : &m_pages.back();
        if (page && page->x + width + kPad > page->size) {
            page->x = kPad;
            page->y += page->rowHeight + kPad;
            page->rowHeight = 0;
        }
        if (!page || page->y + height + kPad > page->size || width + 2 * kPad > page->size)
            page = NewPage(width, height);
        const int x = page->x, y = page->y;
        std::vector<unsigned char> packed(static_cast<size_t>(width) * height);
        for (int r = 0; r < height; ++r)
            std::memcpy(&packed[static_cast<size_t>(r) * width], rows + r * pitch, width);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, page->texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, packed.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        page->x += width + kPad;
        page->rowHeight = std::max(page->rowHeight, height);
        const float size = static_cast<float>(page->size);
        return {page->texture, x / size, y / size, (x + width) / size, (y + height) / size};
    }

private:
    static constexpr int kPad = 1;
    static constexpr int kPageSize = 512;
    struct Page {
        GLuint texture;
        int size;
        int x, y, rowHeight;
    };
    Page* NewPage(int width, int height) {
        int size = kPageSize;
        while (size < std::max(width, height) + 2 * kPad) size *= 2;
        Page page{0, size, kPad, kPad, 0};
        glGenTextures(1, &page.texture);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, page.texture);
        // Cleared, so that linear filtering at a glyph's edge reads no coverage of its neighbour's padding.
        const std::vector<unsigned char> zeros(static_cast<size_t>(size) * size, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, size, size, 0, GL_ALPHA, GL_UNSIGNED_BYTE, zeros.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        m_pages.push_back(page);
        return &m_pages.back();
    }
    std::vector<Page> m_pages;
};

namespace {

class CTextureGlyph : public CEngineGlyph {
public:
    CTextureGlyph(FT_GlyphSlot slot, CGlyphFont& font, CGlyphAtlas& atlas) : CEngineGlyph(slot, font) {
        // The base has taken the advance and bounding box from the outline; now it becomes coverage.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bitmap = slot->bitmap;
        m_width = static_cast<int>(bitmap.width);
        m_height = static_cast<int>(bitmap.rows);
        m_cornerX = static_cast<float>(slot->bitmap_left);
        m_cornerY = static_cast<float>(slot->bitmap_top);
        if (m_width > 0 && m_height > 0 && bitmap.pitch > 0)
            m_place = atlas.Add(bitmap.buffer, m_width, m_height, bitmap.pitch);
    }

    const FTPoint& Render(const FTPoint& pen, int /*renderMode*/) override {
        void* context = Context();
        if (!context || m_place.texture == 0) return m_advance;
        const float dx = std::floor(m_cornerX + pen.Xf()), dy = std::floor(m_cornerY + pen.Yf());
        const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
        float vertices[8] = {dx, dy, dx, dy - h, dx + w, dy, dx + w, dy - h};
        const float texCoords[8] = {m_place.s0, m_place.t0, m_place.s0, m_place.t1,
                                    m_place.s1, m_place.t0, m_place.s1, m_place.t1};
        myDrawTexture(m_place.texture, vertices, texCoords, context);
        return m_advance;
    }

private:
    int m_width = 0, m_height = 0;
    float m_cornerX = 0, m_cornerY = 0;
    CGlyphAtlas::Place m_place{0, 0, 0, 0, 0};
};

} // namespace

// ---- fonts ----

CGlyphFont::~CGlyphFont() = default;

long CGlyphFont::GlyphsMade() { return s_glyphsMade.load(); }

void CGlyphFont::CountGlyph() { ++s_glyphsMade; }

CTextureFont::CTextureFont(const char* path) : CGlyphFont(path), m_pAtlas(std::make_unique<CGlyphAtlas>()) {}

CTextureFont::~CTextureFont() = default;

bool CTextureFont::FaceSize(const unsigned int size, const unsigned int res) {
    // The glyph cache is dropped with the old size; so are the pages its glyphs were drawn from.
    const bool result = FTFont::FaceSize(size, res);
    m_pAtlas->Clear();
    return result;
}

FTPoint CTextureFont::Render(const char* string, const int len, FTPoint position, FTPoint spacing,
                             int renderMode) {
    ScopedBlendState blend;
    blend.Premultiplied();
    return FTFont::Render(string, len, position, spacing, renderMode);
}

FTPoint CTextureFont::Render(const wchar_t* string, const int len, FTPoint position, FTPoint spacing,
                             int renderMode) {
    ScopedBlendState blend;
    blend.Premultiplied();
    return FTFont::Render(string, len, position, spacing, renderMode);
}

FTGlyph* CTextureFont::MakeGlyph(FT_GlyphSlot slot) {
    CountGlyph();
    return new CTextureGlyph(slot, *this, *m_pAtlas);
}

FTGlyph* CPolygonFont::MakeGlyph(FT_GlyphSlot slot) {
    CountGlyph();
    return new CPolygonGlyph(slot, *this);
}

FTGlyph* COutlineFont::MakeGlyph(FT_GlyphSlot slot) {
    CountGlyph();
    return new COutlineGlyph(slot, *this);
}
