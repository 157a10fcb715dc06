// The canvas background: the size cap, the two renderings read back through the GL context, images that
// cannot be read, degenerate ratios, its events through a reopen and the name's copy-out.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include <epoxy/gl.h>

#include "support/canvas_test_support.h"
#include "support/gl_environment.h"
#include "support/image_codecs.h"
#include "support/photo_fixture.h"

namespace {

using namespace canvas_test;
using gpu_test::Rgba;

constexpr Rgba kWhite{255, 255, 255, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255},
    kRed{255, 0, 0, 255}, kMagenta{255, 0, 255, 255};

TEST(CapBackgroundSize, Table) {
    const std::tuple<int, int, int, int> cases[] = {{4000, 3000, 2048, 1536},
                                                    {3000, 4000, 1536, 2048},
                                                    {2048, 2049, 2047, 2048},
                                                    {2048, 2048, 2048, 2048},
                                                    {100, 20, 100, 20},
                                                    {5000, 2, 2048, 1},
                                                    {2, 5000, 1, 2048},
                                                    {1000000, 3000, 2048, 6},
                                                    {3000, 1000000, 6, 2048},
                                                    {2049, 2049, 2048, 2048},
                                                    {INT32_MAX, INT32_MAX - 1, 2048, 2047}};
    for (auto [width, height, cappedWidth, cappedHeight] : cases) {
        int w = width, h = height;
        CapBackgroundSize(w, h);
        EXPECT_EQ(std::make_tuple(w, h), std::make_tuple(cappedWidth, cappedHeight))
            << width << "x" << height;
    }
}

// A document-less fixture: the background over a store of its own, on a 2048 canvas viewing
// {-1024, -1024, 2048, 2048}, and image files written by the test.
struct BackgroundFixture : CanvasFixture {
    static constexpr int kCanvas = 2048;
    std::unique_ptr<CDatabase> store;
    std::string quadrants;

    void SetUp() override {
        CanvasFixture::SetUp();
        store = std::make_unique<CDatabase>(Path("store.dwdb").c_str(), 8000);
        // 1000 x 500: blue, green / red, white quadrants (top row first) and a magenta last column.
        cv::Mat image = photo_fixture::quadrantPhoto(1000, 500);
        image.col(999).setTo(cv::Scalar(255, 0, 255));
        quadrants = Path("quadrants.png");
        ASSERT_TRUE(test_support::imwrite(quadrants, image));
    }
    std::unique_ptr<CMovingBackgroundTexture> Make() {
        return std::make_unique<CMovingBackgroundTexture>(store.get(), kCanvas, kCanvas,
                                                          VL_RECT{-1024, -1024, 2048, 2048}, -1);
    }
    // The target's pixel (x, y from the top).
    static Rgba At(const gpu_test::Picture& picture, int x, int y) {
        return picture.at(x, picture.height - 1 - y);
    }
};

using Background = BackgroundFixture;

struct Probe {
    int x, y;
    Rgba colour;
};

// Where the image lands: centred on the canvas origin, or tiled from it, at several ratios. The probes sit
// on the image's edges (the last column is magenta) and on tile seams.
TEST_F(Background, ImagesLandWhereTheCanvasOriginPutsThem) {
    struct Case {
        bool tile;
        float ratio;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {false,
         1.0f,
         {{524, 800, kBlue},
          {523, 800, kWhite},
          {1523, 800, kMagenta},
          {1524, 800, kWhite},
          {1400, 800, kGreen},
          {600, 773, kWhite},
          {600, 774, kBlue},
          {600, 1273, kRed},
          {600, 1274, kWhite},
          {1400, 1200, kWhite},
          {100, 100, kWhite}}},
        {false, 2.0f, {{44, 544, kBlue}, {23, 544, kWhite}, {2023, 600, kMagenta}, {44, 1500, kRed}}},
        {false, 0.5f, {{780, 905, kBlue}, {773, 905, kWhite}, {1200, 905, kGreen}, {780, 1140, kRed}}},
        {true,
         1.0f,
         {{1024, 1024, kBlue},
          {1023, 1024, kMagenta},
          {2023, 1100, kMagenta},
          {2024, 1100, kBlue},
          {1030, 1023, kRed},
          {100, 10, kRed},
          {1600, 1100, kGreen},
          {24, 524, kBlue},
          {1700, 1400, kWhite}}},
        {true,
         0.5f,
         {{1034, 1034, kBlue},
          {1324, 1034, kGreen},
          {1034, 1224, kRed},
          {534, 1034, kBlue},
          {1034, 784, kBlue}}},
    };
    for (const Case& c : cases) {
        auto background = Make();
        ASSERT_EQ(background->SetBackgroundRatio(c.ratio), 0);
        ASSERT_EQ(background->SetBackground(quadrants.c_str(), false, c.tile), 0);
        EXPECT_EQ(std::make_tuple(background->GetImageWidth(), background->GetImageHeight()),
                  std::make_tuple(1000, 500));
        const gpu_test::Picture picture = gpu_test::ReadBack(*background->GetTarget());
        for (const Probe& p : c.probes)
            EXPECT_EQ(At(picture, p.x, p.y), p.colour)
                << (c.tile ? "tiled" : "centred") << " at " << c.ratio << ": (" << p.x << ", " << p.y << ")";
    }
}

// On the screen (the test's 64 x 64 stand-in, read bottom row first): a region of the target into a
// screen rectangle, and the whole target centred in one.
TEST_F(Background, DrawsARegionOrTheWholeTargetOnTheScreen) {
    auto background = Make();
    ASSERT_EQ(background->SetBackground(quadrants.c_str(), false, false), 0);
    auto screenAt = [](int x, int y) {
        std::vector<unsigned char> pixel = test_support::ReadPixels(x, 63 - y, 1, 1);
        return Rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
    };
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    background->Display2({524, 774}, {1524, 1274}, {0, 0}, {64, 32}); // the image, into the top half
    for (auto [x, y, colour] : {std::tuple{8, 8, kBlue}, {56, 8, kGreen}, {8, 24, kRed}, {50, 24, kWhite}})
        EXPECT_EQ(screenAt(x, y), colour) << x << ", " << y;
    EXPECT_EQ(screenAt(8, 40), (Rgba{0, 0, 0, 0}));

    glClear(GL_COLOR_BUFFER_BIT);
    background->Display(0, 0, 64, 64); // target pixel (1024, 1024) at screen (32, 32)
    EXPECT_EQ(screenAt(20, 20), kBlue);
    EXPECT_EQ(screenAt(40, 20), kGreen);
    EXPECT_EQ(screenAt(20, 40), kRed);
}

TEST_F(Background, StartsWhiteAndNullBringsThePaperBack) {
    auto background = Make();
    EXPECT_EQ(
        std::make_tuple(background->GetName(), background->GetBackgroundRaito(), background->HasImage()),
        std::make_tuple(std::string(), 1.0f, false));
    EXPECT_EQ(At(gpu_test::ReadBack(*background->GetTarget()), 1024, 1024), kWhite);
    ASSERT_EQ(background->SetBackground(quadrants.c_str(), false, true), 0);
    ASSERT_EQ(background->SetBackground(BACKGROUND_NONE, false, false), 0);
    EXPECT_FALSE(background->HasImage());
    EXPECT_EQ(background->GetName(), "null");
    const gpu_test::Picture picture = gpu_test::ReadBack(*background->GetTarget());
    for (auto [x, y] : {std::pair{0, 0}, {1024, 1024}, {2047, 2047}}) EXPECT_EQ(At(picture, x, y), kWhite);
}

// An image that cannot be read changes nothing: the previous image, name and mode stay.
TEST_F(Background, UnreadableImagesChangeNothing) {
    const std::string damaged = Path("damaged.png");
    std::ofstream(damaged) << "\x89PNG\r\n\x1a\n not really";
    std::filesystem::create_directory(Path("folder.png"));
    auto background = Make();
    ASSERT_EQ(background->SetBackground(quadrants.c_str(), false, false), 0);
    const gpu_test::Picture before = gpu_test::ReadBack(*background->GetTarget());
    for (auto [name, fromResource] : {std::pair{damaged, false},
                                      {Path("missing.png"), false},
                                      {Path("folder.png"), false},
                                      {std::string("no-such-picture.png"), true},
                                      {std::string("noextension"), true}}) {
        EXPECT_EQ(background->SetBackground(name.c_str(), fromResource, true), -1) << name;
        EXPECT_EQ(std::make_tuple(background->GetName(), background->IsTile()),
                  std::make_tuple(quadrants, false));
    }
    EXPECT_EQ(background->SetBackground(static_cast<const char*>(nullptr), false, true), -1);
    EXPECT_EQ(gpu_test::ReadBack(*background->GetTarget()).bytes, before.bytes);
}

// A thin image keeps a side of at least one pixel; tiny and huge ratios draw without dividing by zero or
// overflowing, and in bounded time.
TEST_F(Background, DegenerateSizesAndRatiosAreDrawnSafely) {
    const std::string thin = Path("thin.png");
    ASSERT_TRUE(test_support::imwrite(thin, cv::Mat(2, 5000, CV_8UC3, cv::Scalar(0, 0, 255))));
    auto background = Make();
    ASSERT_EQ(background->SetBackground(thin.c_str(), false, false), 0);
    EXPECT_EQ(std::make_tuple(background->GetImageWidth(), background->GetImageHeight()),
              std::make_tuple(2048, 1));
    const auto start = std::chrono::steady_clock::now();
    for (bool tile : {true, false}) {
        ASSERT_EQ(background->SetBackground(quadrants.c_str(), false, tile), 0);
        for (float ratio : {1e-6f, 1e-3f, 1e30f, std::numeric_limits<float>::max()})
            EXPECT_EQ(background->SetBackgroundRatio(ratio), 0) << ratio;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

using CanvasBackground = CanvasFixture;

// Through the interface: a fresh document's paper, a preview and a commit of the ratio, a commit while
// not recording, and the image, mode and ratio restored by a reopen.
TEST_F(CanvasBackground, EventsAndTheirRestoreThroughAReopen) {
    const std::string image = Path("small.png");
    cv::Mat pixels = photo_fixture::quadrantPhoto(40, 20);
    ASSERT_TRUE(test_support::imwrite(image, pixels));
    void* handle = VLD_OpenDatabaseAndTable2(Path().c_str(), NotifyRefreshCallback, view.x, view.y,
                                             view.width, view.height, kSize, kSize);
    CPaintCanvas& canvas = *CanvasOf(handle);
    char name[512] = "x";
    EXPECT_EQ(VLD_GetBackground(handle, name), 0);
    EXPECT_STREQ(name, "null");
    EXPECT_EQ(VLD_GetBackgroundRatio(handle), 1.0f);
    auto count = [&](int eventClass) {
        int n = 0;
        for (const myeventinfo& e : EventsOf(*canvas.GetDatabase())) n += e.EventClass == eventClass;
        return n;
    };
    ASSERT_EQ(VLD_SetBackground(handle, image.c_str(), false, true), 0);
    ASSERT_EQ(VLD_SetBackgroundRatio(handle, 2.0f, false), 0);
    ASSERT_EQ(VLD_SetBackgroundRatio(handle, 1.5f, true), 0);
    EXPECT_EQ(VLD_GetBackgroundRatio(handle), 1.5f);
    std::vector<myeventinfo> events = EventsOf(*canvas.GetDatabase());
    EXPECT_EQ(std::make_tuple(count(EVENT_BACKGROUND_RATIO), events.back().Para2, events.back().Para3),
              std::make_tuple(1, 1.5f, 1.0f));
    ASSERT_EQ(VLD_GetBackground(handle, name), 0);
    EXPECT_EQ(name, image);
    const gpu_test::Picture shown = gpu_test::ReadBack(*canvas.GetBackgroundTexture()->GetTarget());

    CPaintCanvasTestAccess::EnterUndoState(canvas, canvas.GetEventIndex());
    ASSERT_EQ(canvas.SetBackgroundRatio(3.0f, true), 0);
    EXPECT_EQ(count(EVENT_BACKGROUND_RATIO), 1);
    EXPECT_EQ(canvas.GetBackgroundTexture()->GetBackgroundSavedRatio(), 1.5f);
    ASSERT_EQ(canvas.SetBackgroundRatio(1.5f, false), 0);
    VLD_CloseDatabase(handle);

    handle = VLD_OpenDatabaseAndTable2(Path().c_str(), NotifyRefreshCallback, view.x, view.y, view.width,
                                       view.height, kSize, kSize);
    CMovingBackgroundTexture& restored = *CanvasOf(handle)->GetBackgroundTexture();
    EXPECT_EQ(std::make_tuple(restored.GetName(), restored.IsTile(), restored.GetBackgroundRaito(),
                              restored.GetBackgroundSavedRatio()),
              std::make_tuple(image, true, 1.5f, 1.5f));
    EXPECT_EQ(gpu_test::ReadBack(*restored.GetTarget()).bytes, shown.bytes);
    VLD_CloseDatabase(handle);

    // The image is gone: the document still opens, on white paper, naming it.
    std::filesystem::remove(image);
    handle = VLD_OpenDatabaseAndTable2(Path().c_str(), NotifyRefreshCallback, view.x, view.y, view.width,
                                       view.height, kSize, kSize);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(CanvasOf(handle)->GetBackgroundTexture()->HasImage());
    EXPECT_EQ(gpu_test::ReadBack(*CanvasOf(handle)->GetBackgroundTexture()->GetTarget()).at(5, 5), kWhite);
    EXPECT_EQ(CanvasOf(handle)->getCurrentBackground(), image);
    VLD_CloseDatabase(handle);
}

// Undoing the first background of a document brings the plain paper back; redoing shows the image again.
TEST_F(CanvasBackground, UndoingTheFirstBackgroundBringsThePaperBack) {
    const std::string image = Path("first.png");
    ASSERT_TRUE(test_support::imwrite(image, cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
    void* handle = VLD_OpenDatabaseAndTable2(Path().c_str(), NotifyRefreshCallback, view.x, view.y,
                                             view.width, view.height, kSize, kSize);
    VLD_Layer_Add(handle, 1); // undo never goes below a document's first two events
    ASSERT_EQ(VLD_SetBackground(handle, image.c_str(), false, false), 0);
    char name[512] = {};
    ASSERT_EQ(VLD_UndoStroke(handle), 0);
    VLD_GetBackground(handle, name);
    EXPECT_STREQ(name, "null");
    EXPECT_FALSE(CanvasOf(handle)->GetBackgroundTexture()->HasImage());
    ASSERT_EQ(VLD_RedoStroke(handle), 0);
    VLD_GetBackground(handle, name);
    EXPECT_EQ(name, image);
    VLD_CloseDatabase(handle);
}

// A name longer than the callers' 512-byte buffer is cut there; the sized copy gives it whole.
TEST_F(CanvasBackground, TheNameIsCopiedOutWithinTheBuffer) {
    std::filesystem::path folder = dir.Path();
    for (int i = 0; i < 3; ++i) folder /= std::string(200, char('a' + i));
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "paper.png").string();
    ASSERT_GT(image.size(), 600u);
    ASSERT_TRUE(test_support::imwrite(image, cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
    void* handle = VLD_OpenDatabaseAndTable2(Path().c_str(), NotifyRefreshCallback, view.x, view.y,
                                             view.width, view.height, kSize, kSize);
    ASSERT_EQ(VLD_SetBackground(handle, image.c_str(), false, false), 0);
    std::vector<char> buffer(600, '#');
    EXPECT_EQ(VLD_GetBackground(handle, buffer.data()), 0);
    EXPECT_EQ(std::string(buffer.data()), image.substr(0, 511));
    EXPECT_EQ(buffer[512], '#');
    std::vector<char> whole(image.size() + 1);
    EXPECT_EQ(VLD_GetBackground2(handle, whole.data(), static_cast<int>(whole.size())), int(image.size()));
    EXPECT_EQ(std::string(whole.data()), image);
    EXPECT_EQ(VLD_GetBackground(handle, nullptr), 0);
    VLD_CloseDatabase(handle);
}

} // namespace
