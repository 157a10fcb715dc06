// A result pane beside a stand-in scribble pane in a shown window, with helpers to give it a cut-out, a
// background and filter choices, and to render what its own drawing shows.
#pragma once

#include "result/CAImageFilterInfo.h"
#include "result/ShowImageView.h"
#include "widgets/FloatSlider.h"

#include "fake_scribble_pane.h"
#include "widget_test_support.h"

#include "platform/ui/rgba_image.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

class PaneTest : public ::testing::Test {
public:
    static constexpr int kWidth = 600, kHeight = 450;

protected:
    void SetUp() override {
        window.resize(2 * kWidth, kHeight);
        scribble = new FakeScribblePane(&window);
        scribble->setGeometry(0, 0, kWidth, kHeight);
        pane = new ShowImageView(&window);
        pane->setGeometry(kWidth, 0, kWidth, kHeight);
        pane->setScribbleView(scribble);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test_support::kDeadlineMilliseconds));
    }

    void TearDown() override { test_widgets::spinFor(0.01); }

    // What the scribble pane reports once a photo of `height` working pixels (`originalHeight` on file)
    // is open.
    void openPhoto(int height = 50, int originalHeight = 50,
                   const QString& path = QStringLiteral("/photo.png")) {
        scribble->canvasScale = 1;
        scribble->imageFilePath = path;
        scribble->imageHeight = height;
        scribble->imageOriginalHeight = originalHeight;
    }

    // A cut-out whose left half is opaque `colour` (r, g, b) and right half transparent.
    static ui::RgbaImage halfCutOut(int width, int height, cv::Scalar colour = {255, 0, 0, 255}) {
        ui::RgbaImage image(width, height);
        image.pixels().colRange(0, width / 2).setTo(colour);
        return image;
    }

    void showCutOut(const ui::RgbaImage& image, const workspace::ViewRect& where) {
        pane->setImage(image);
        pane->setImageSize(QSize(image.width(), image.height()));
        pane->changeImageRect(where);
        // The cut-out's filter controls are reset on a following turn.
        ASSERT_TRUE(test_widgets::spinUntil([&] {
            return pane->foregroundFilterPopup()->isEnabled() && pane->foregroundFiltersInfo().empty();
        }));
    }

    // The pane's own drawing (no controls) on an image of its size filled with `behind`.
    QImage render(const QColor& behind = Qt::transparent) {
        pane->finishFilterPreviews();
        QImage image(pane->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(behind);
        pane->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    // Chooses popup item `item` as the user does.
    static void choose(QComboBox* popup, int item) {
        popup->setCurrentIndex(item);
        emit popup->activated(item);
    }

    // The catalogue index of the filter with this display name.
    static int filter(const char* name) {
        for (int i = 0; i < GetFiltersCount(); ++i)
            if (GetFilterName(i) == QLatin1String(name)) return i;
        ADD_FAILURE() << name;
        return 0;
    }

    QWidget window;
    FakeScribblePane* scribble = nullptr;
    ShowImageView* pane = nullptr;
};
