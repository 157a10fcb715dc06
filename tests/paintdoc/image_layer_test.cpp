// The image layer: a known picture placed at an offset, read back through the composed target at the
// mapped positions (also at half opacity), its bounds, hidden and shown again, after a reopen, and its
// picture kept equal to its cells by imports elsewhere in the layer, undo, redo and clear.
#include "layers/CImageLayer.h"
#include "support/canvas_paint_support.h"

namespace {

using namespace canvas_test;
using namespace paint_test;

constexpr int kW = 100, kH = 50, kX = 100, kY = 50;

// The known picture: each pixel names its column and row (bottom row first, as buffers are).
Bytes Pattern(int width, int height) {
    Bytes bytes(static_cast<size_t>(width) * height * 4);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            unsigned char* p = &bytes[(static_cast<size_t>(r) * width + c) * 4];
            p[0] = static_cast<unsigned char>(2 * c);
            p[1] = static_cast<unsigned char>(4 * r);
            p[2] = 200;
            p[3] = 255;
        }
    return bytes;
}

// The pattern's pixel at picture column c and layer row y (y from the top).
Rgba PatternAt(int c, int y, int height) { return Rgba{2 * c, 4 * (height - 1 - y), 200, 255}; }

struct ImageLayer : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        view = VL_RECT{0, 0, kSize, kSize};
    }
    // An image layer on top holding `pixels` at canvas (x, y), made as the canvas makes one from pixels:
    // the offset carries the position, the limit rectangle the picture's size.
    static CImageLayer* AddImage(CPaintCanvas& canvas, const Bytes& pixels, int width, int height, int x,
                                 int y) {
        const int id = canvas.Layer_Add(static_cast<int>(canvas.GetLayers().size()), IMAGE_LAYER, -1, -1, -1);
        auto* layer = dynamic_cast<CImageLayer*>(canvas.GetLayerFromLayerID(id));
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        layer->MoveOffsetPos(x, y);
        layer->SetLayerLimited(VL_RECT{0, 0, width, height});
        Bytes copy = pixels;
        EXPECT_EQ(layer->ImportImageData(nullptr, copy.data(), width, height, 0, 0, canvas.GetStroke()), 0);
        canvas.PrepareForNextStroke();
        EXPECT_EQ(canvas.StartRefreshing(false), 0);
        return layer;
    }
    static Bytes PictureOf(CImageLayer& layer) {
        const CVLImage& image = layer.m_Image;
        if (!image.m_pData) return {};
        return Bytes(image.m_pData.get(),
                     image.m_pData.get() + static_cast<size_t>(image.m_nWidth) * image.m_nHeight * 4);
    }
};

TEST_F(ImageLayer, APictureAtAnOffsetIsReadBackAtTheMappedPositions) {
    auto canvas = Open();
    CImageLayer* layer = AddImage(*canvas, Pattern(kW, kH), kW, kH, kX, kY);
    ASSERT_NE(layer, nullptr);
    const VL_RECT bounds = canvas->GetBoundRect(layer->GetLayerID());
    EXPECT_EQ(std::make_tuple(bounds.x, bounds.y, bounds.width, bounds.height),
              std::make_tuple(kX, kY, kW, kH));
    const int probes[][2] = {{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {37, 21}};
    for (int alpha : {255, 128}) {
        if (alpha != 255) {
            layer->SetAlpha(alpha, true);
            ASSERT_EQ(canvas->StartRefreshing(false), 0);
        }
        const gpu_test::Picture picture = Composite(*canvas);
        for (auto [c, y] : probes) {
            const Rgba want = PatternAt(c, y, kH);
            const Rgba got = TopDown(picture, kX + c, kY + y);
            // Premultiplied: every channel scales with the opacity (one step of rounding allowed).
            for (auto [g, w] : {std::pair{got.r, want.r}, {got.g, want.g}, {got.b, want.b}, {got.a, want.a}})
                EXPECT_NEAR(g, w * alpha / 255, 1) << "alpha " << alpha << " at " << c << ", " << y;
        }
        EXPECT_EQ(TopDown(picture, kX - 1, kY), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(TopDown(picture, kX + kW, kY + kH), (Rgba{0, 0, 0, 0}));
    }
}

TEST_F(ImageLayer, HiddenAndShownAgainAndReopenedTheSamePicture) {
    const Bytes pattern = Pattern(kW, kH);
    std::vector<unsigned char> shown;
    int id = -1;
    {
        auto canvas = Open();
        CImageLayer* layer = AddImage(*canvas, pattern, kW, kH, kX, kY);
        ASSERT_NE(layer, nullptr);
        id = layer->GetLayerID();
        EXPECT_EQ(PictureOf(*layer), pattern);
        shown = Composite(*canvas).bytes;
        layer->SetVisible(false);
        EXPECT_TRUE(PictureOf(*layer).empty()) << "a hidden layer keeps no picture";
        layer->SetVisible(true);
        EXPECT_EQ(PictureOf(*layer), pattern) << "rebuilt from the cells";
        ASSERT_EQ(canvas->StartRefreshing(false), 0);
        EXPECT_EQ(Composite(*canvas).bytes, shown);
    }
    auto canvas = Open();
    auto* layer = dynamic_cast<CImageLayer*>(canvas->GetLayerFromLayerID(id));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(PictureOf(*layer), pattern) << "back from the cells with no import";
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    EXPECT_EQ(Composite(*canvas).bytes, shown);
}

// The picture shows what the cells hold after each change, in the cases where copying the imported
// pixels would not: a narrow picture inside one cell column, an import elsewhere in the layer, a clear,
// an undo and a redo.
TEST_F(ImageLayer, ThePictureFollowsTheCells) {
    auto canvas = Open();
    // 30 pixels wide at layer x 10: inside one column of cells.
    const Bytes narrow = Pattern(30, 20);
    const int id = canvas->Layer_Add(1, IMAGE_LAYER, -1, -1, -1);
    auto* layer = dynamic_cast<CImageLayer*>(canvas->GetLayerFromLayerID(id));
    ASSERT_NE(layer, nullptr);
    layer->SetLayerLimited(VL_RECT{10, 0, 30, 20});
    Bytes copy = narrow;
    ASSERT_EQ(layer->ImportImageData(nullptr, copy.data(), 30, 20, 10, 0, canvas->GetStroke()), 0);
    canvas->PrepareForNextStroke();
    EXPECT_EQ(PictureOf(*layer), narrow);
    layer->SetVisible(false);
    layer->SetVisible(true);
    EXPECT_EQ(PictureOf(*layer), narrow) << "rebuilt through the cells";

    // A 10 x 10 red square imported at (5, 5) of the picture lands there in the picture too.
    const int before = canvas->GetStroke();
    Bytes square = Solid(10, 10, {255, 0, 0, 255});
    ASSERT_EQ(layer->ImportImageData(nullptr, square.data(), 10, 10, 15, 5, before), 0);
    canvas->PrepareForNextStroke();
    Bytes expected = narrow;
    for (int y = 5; y < 15; ++y)
        for (int c = 5; c < 15; ++c) {
            unsigned char* p = &expected[(static_cast<size_t>(20 - 1 - y) * 30 + c) * 4];
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    EXPECT_EQ(PictureOf(*layer), expected);
    EXPECT_EQ(PictureOf(*layer), LayerPixels(*canvas, id, VL_RECT{10, 0, 30, 20}));

    // Undo and redo of that import move the picture with the cells.
    layer->UndoOneStroke(nullptr, before - 1);
    EXPECT_EQ(PictureOf(*layer), narrow);
    layer->RedoOneStroke(nullptr, before);
    EXPECT_EQ(PictureOf(*layer), expected);
    // A clear leaves a transparent picture.
    ASSERT_EQ(layer->Clear(nullptr, canvas->GetStroke()), 0);
    EXPECT_EQ(PictureOf(*layer), Bytes(narrow.size(), 0));
}

// The export path draws the layer into its target in one step, no thread involved.
TEST_F(ImageLayer, WaitRefreshedDrawsThePicture) {
    auto canvas = Open();
    ASSERT_NE(AddImage(*canvas, Solid(kW, kH, {0, 0, 255, 255}), kW, kH, kX, kY), nullptr);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    CDisplayTexture target(kSize, kSize);
    ASSERT_EQ(canvas->WaitRefreshed(&target), 0);
    const gpu_test::Picture picture = gpu_test::ReadBack(target);
    EXPECT_EQ(TopDown(picture, kX + 10, kY + 10), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(TopDown(picture, kX - 10, kY + 10), (Rgba{0, 0, 0, 0}));
}

} // namespace
