// The save and copy commands: the save panel's proposals, format popup and overwrite question, the busy
// alert, the clearing of partial files that killed saves left, the immediate
// working-size save, the full-size save of a reduced photo behind its progress sheet, a save that waits
// for a running matting, "Cancel" during a tiled save, and failed writes that must show an error and leave
// no file or the old one. The full disk and the read-only folder need mounts: CI runs as root, which
// ignores file modes, so those cases run in a child of this program started in a private mount namespace.
#include "pane_fixture.h"

#include "fake_cutout_engine.h"
#include "fake_scribble_document.h"

#include "result/FilterTiles.h"
#include "result/SaveAndCopy.h"
#include "result/SaveProgressSheet.h"
#include "scribble/ScribbleView.h"
#include "workspace_notifications.h"

#include "support/env_guard.h"
#include "support/image_codecs.h"
#include "support/killed_write.h"
#include "support/poll.h"
#include "support/private_mounts.h"
#include "support/rgba_fixture.h"
#include "support/temp_dir.h"

#include "platform/imaging/imaging.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/user_defaults.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <signal.h>
#include <sys/resource.h>

using test_widgets::spinFor;
using test_widgets::spinUntil;
using workspace::ViewRect;
namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::size_t entries(const std::string& folder) {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The tiled filtering's hook, for the life of the scope.
class BeforeTileHook {
public:
    explicit BeforeTileHook(std::function<void()> hook) { workspace::setBeforeTileHook(std::move(hook)); }
    ~BeforeTileHook() { workspace::setBeforeTileHook({}); }
    BeforeTileHook(const BeforeTileHook&) = delete;
    BeforeTileHook& operator=(const BeforeTileHook&) = delete;
};

class SaveTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        saver = new SaveAndCopy(&window);
        saver->setPanes(scribble, pane);
        saver->setUserDefaults(&defaults);
        sheetTexts.clear();
    }

    void TearDown() override {
        scribble->cancelCutOutImageThread(); // a job still waiting after a failed expectation ends too
        PaneTest::TearDown();
    }

    // Records the sheet's texts once it exists.
    void watchSheet() {
        QObject::connect(saver->progressSheet(), &SaveProgressSheet::textChanged,
                         [this](const QString& text) { sheetTexts << text; });
    }

    QString path(const char* name) const { return QString::fromStdString(dir.File(name)); }

    // A small cut-out shown over a plain colour.
    void smallResult() {
        openPhoto(60, 60, QStringLiteral("/photos/holiday.jpg"));
        showCutOut(halfCutOut(80, 60), ViewRect{100, 100, 80, 60});
        pane->changeColor(QColor(0, 0, 255));
    }

    // A reduced photo of 3000 x 2000 whose full-size cut-out is ready for the worker's job.
    void reducedResult() {
        openPhoto(981, 2000, QStringLiteral("/tmp/holiday.jpg"));
        scribble->imageFileOriginalPath = QStringLiteral("/photos/holiday.jpg");
        showCutOut(halfCutOut(1472, 981), ViewRect{0, 25, 600, 400});
        pane->onTransparentBackground();
        scribble->setImgOriginalMatteImage(halfCutOut(3000, 2000));
    }

    void showResult(bool reduced) {
        if (reduced)
            reducedResult();
        else
            smallResult();
    }

    bool alertShown(const QString& text) const {
        return saver->lastAlert() && saver->lastAlert()->isVisible() && saver->lastAlert()->text() == text;
    }

    // Opens the panel and confirms `typed` in `folder` with popup item `popupItem`, as the user does.
    void saveThroughThePanel(SaveAndCopy& save, const QString& folder, const QString& typed, int popupItem) {
        save.onSave();
        QFileDialog* panel = save.savePanel();
        ASSERT_TRUE(panel && panel->isVisible());
        panel->setDirectory(folder);
        choose(save.formatPopup(), popupItem);
        auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(nameField);
        nameField->setText(typed);
        static_cast<QDialog*>(panel)->accept(); // the panel's OK, checks included
    }

    test_support::TempDir dir{"save"};
    test_support::TempDir settings{"save-settings"};
    ui::UserDefaults defaults{QString::fromStdString(settings.File("settings.conf"))};
    SaveAndCopy* saver = nullptr;
    QStringList sheetTexts;
};

TEST(SaveFormats, ExtensionByPopupItem) {
    const std::pair<const char*, const char*> cases[] = {
        {"PNG", "png"}, {"JPEG", "jpg"}, {"BMP", "bmp"}, {"TIFF", "tiff"}, {"GIF", "gif"}};
    ASSERT_EQ(SaveAndCopy::formatTitles().size(), 5);
    for (const auto& [title, extension] : cases)
        EXPECT_EQ(SaveAndCopy::extensionForFormat(QString::fromLatin1(title)), QLatin1String(extension));
}

TEST(SaveFormats, ATypedExtensionOfTheChosenFormatIsKept) {
    const struct {
        const char* typed;
        const char* popupExtension;
        const char* saved;
    } cases[] = {
        {"cut.tif", "tiff", "cut.tif"},  {"cut.tiff", "tiff", "cut.tiff"},
        {"cut.jpeg", "jpg", "cut.jpeg"}, {"cut.jpe", "jpg", "cut.jpe"},
        {"cut.dib", "bmp", "cut.dib"},   {"cut.png", "png", "cut.png"},
        {"cut.tif", "png", "cut.png"},   {"cut.jpeg", "gif", "cut.gif"},
        {"cut.JPG", "jpg", "cut.jpg"},   {"cut", "tiff", "cut.tiff"},
        {"cut.", "gif", "cut.gif"},      {"a.tif/cut", "tiff", "a.tif/cut.tiff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            SaveAndCopy::savedFileName(QString::fromLatin1(c.typed), QString::fromLatin1(c.popupExtension)),
            QLatin1String(c.saved))
            << c.typed << " as " << c.popupExtension;
}

TEST_F(SaveTest, PanelProposesANameAndFollowsThePopup) {
    smallResult();
    saver->onSave();
    QFileDialog* panel = saver->savePanel();
    ASSERT_TRUE(panel && panel->isVisible());
    auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nameField);
    EXPECT_EQ(nameField->text(), QStringLiteral("holiday_cut.png"));
    EXPECT_EQ(panel->nameFilters(), QStringList{QStringLiteral("*.png")});
    choose(saver->formatPopup(), 1);
    EXPECT_EQ(nameField->text(), QStringLiteral("holiday_cut.jpg"));
    EXPECT_EQ(panel->nameFilters(), QStringList{QStringLiteral("*.jpg")});

    // OK: the popup's extension replaces what was typed, and the file is written at once, without a sheet.
    panel->setDirectory(QString::fromStdString(dir.Path()));
    nameField->setText(QStringLiteral("holiday_cut.png"));
    static_cast<QDialog*>(panel)->accept(); // the panel's OK, checks included
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(path("holiday_cut.jpg")); }));
    EXPECT_FALSE(QFileInfo::exists(path("holiday_cut.png")));
    EXPECT_TRUE(!saver->progressSheet() || !saver->progressSheet()->isVisible());
    const cv::Mat written =
        imaging::decodeImageFile(dir.File("holiday_cut.jpg"), imaging::DecodeChannels::Colour);
    EXPECT_EQ(written.size(), cv::Size(80, 60));

    // Each opening starts on PNG.
    saver->onSave();
    ASSERT_TRUE(spinUntil([&] { return saver->savePanel()->isVisible(); }));
    EXPECT_EQ(saver->formatPopup()->currentText(), QStringLiteral("PNG"));
    EXPECT_EQ(nameField->text(), QStringLiteral("holiday_cut.png"));
    saver->savePanel()->reject();
}

// While `action` runs, answers the first question box that shows with `answer`; its text, or "" when
// none showed.
QString answeringQuestions(QMessageBox::StandardButton answer, const std::function<void()>& action) {
    QString asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || !box->button(answer)) continue;
            asked = box->text();
            poll.stop();
            box->button(answer)->click();
            return;
        }
    });
    poll.start(10);
    action();
    return asked;
}

// The panel confirms the file that will really be written: the popup's extension is given to the name
// before the panel checks it, so an existing file of that name is never replaced without the question.
TEST_F(SaveTest, ThePanelAsksBeforeReplacingTheFileTheSaveWillWrite) {
    smallResult();
    struct Case {
        const char* typed;
        int popupItem;
        const char* written;
    };
    const Case cases[] = {
        {"keep", 0, "keep.png"},     // no extension
        {"keep.jpg", 0, "keep.png"}, // another extension than the popup's
        {"keep.PNG", 0, "keep.png"},
        {"keep.png", 1, "keep.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string target = dir.File(c.written);
        writeText(target, "old contents");
        saver->onSave();
        QFileDialog* panel = saver->savePanel();
        ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
        panel->setDirectory(QString::fromStdString(dir.Path()));
        choose(saver->formatPopup(), c.popupItem);
        auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(nameField);
        nameField->setText(QString::fromLatin1(c.typed));

        // "No": nothing is written and the panel stays, showing the name it asked about.
        const QString refused =
            answeringQuestions(QMessageBox::No, [&] { static_cast<QDialog*>(panel)->accept(); });
        EXPECT_TRUE(refused.contains(QLatin1String(c.written))) << refused.toStdString();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(nameField->text(), QLatin1String(c.written));
        spinFor(0.2);
        EXPECT_EQ(readAll(target), "old contents");

        // "Yes": the file asked about is the one replaced, and no other is made.
        const QString accepted =
            answeringQuestions(QMessageBox::Yes, [&] { static_cast<QDialog*>(panel)->accept(); });
        EXPECT_TRUE(accepted.contains(QLatin1String(c.written))) << accepted.toStdString();
        ASSERT_TRUE(spinUntil([&] { return readAll(target) != "old contents"; }));
        EXPECT_EQ(entries(dir.Path()), 1u);
        fs::remove(target);
    }

    // A name that will make a new file is not asked about.
    saver->onSave();
    ASSERT_TRUE(spinUntil([&] { return saver->savePanel()->isVisible(); }));
    saver->savePanel()->setDirectory(QString::fromStdString(dir.Path()));
    saver->savePanel()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("new"));
    EXPECT_EQ(
        answeringQuestions(QMessageBox::No, [&] { static_cast<QDialog*>(saver->savePanel())->accept(); }),
        QString());
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(path("new.png")); }));
}

// A name typed with another extension of the chosen format keeps it, and the file holds that format.
TEST_F(SaveTest, ATypedExtensionOfTheChosenFormatIsKeptAndTheFormatWritten) {
    smallResult();
    const struct {
        const char* typed;
        int popupItem;
        const char* written;
        std::string magic;
    } cases[] = {
        {"cut.tif", 3, "cut.tif", std::string("II*\0", 4)},
        {"cut.jpeg", 1, "cut.jpeg", "\xFF\xD8\xFF"},
        {"cut.dib", 2, "cut.dib", "BM"},
        {"other.tif", 0, "other.png", "\x89PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        saveThroughThePanel(*saver, QString::fromStdString(dir.Path()), QString::fromLatin1(c.typed),
                            c.popupItem);
        const std::string target = dir.File(c.written);
        ASSERT_TRUE(spinUntil([&] { return fs::exists(target); }));
        EXPECT_EQ(readAll(target).substr(0, c.magic.size()), c.magic);
        EXPECT_EQ(entries(dir.Path()), 1u);
        fs::remove(target);
    }
}

// The panel opens in the folder of the last save: in the same run, and in the next, as the folder is kept
// with the user's settings. Qt's file dialogs remember their last folder for the rest of the process only;
// a plain file dialog accepted elsewhere stands in for that memory at a new start.
TEST_F(SaveTest, ThePanelOpensWhereTheLastSaveWent) {
    smallResult();
    const QString folder = QString::fromStdString(dir.File("cut-outs"));
    fs::create_directory(folder.toStdString());
    saveThroughThePanel(*saver, folder, QStringLiteral("first"), 0);
    ASSERT_TRUE(spinUntil([&] { return fs::exists(dir.File("cut-outs/first.png")); }));
    saver->onSave();
    EXPECT_EQ(saver->savePanel()->directory().absolutePath(), folder);
    saver->savePanel()->reject();

    QFileDialog elsewhere(&window, QString(), QString::fromStdString(settings.Path()));
    elsewhere.setOption(QFileDialog::DontUseNativeDialog);
    elsewhere.setFileMode(QFileDialog::Directory);
    elsewhere.open();
    static_cast<QDialog&>(elsewhere).accept();
    ui::UserDefaults nextRunsDefaults(defaults.filePath());
    EXPECT_EQ(nextRunsDefaults.value(QString::fromLatin1(SaveAndCopy::kLastSaveFolderDefault)).toString(),
              folder);
    auto* nextRun = new SaveAndCopy(&window);
    nextRun->setPanes(scribble, pane);
    nextRun->setUserDefaults(&nextRunsDefaults);
    nextRun->onSave();
    ASSERT_TRUE(nextRun->savePanel());
    EXPECT_EQ(nextRun->savePanel()->directory().absolutePath(), folder);
    nextRun->savePanel()->reject();
}

// A save killed while it wrote left its hidden partial file beside the target; the next save to that
// folder clears it, and only it.
TEST_F(SaveTest, ASaveClearsThePartialFilesKilledSavesLeftInItsFolder) {
    smallResult();
    fs::create_directory(dir.File("out"));
    fs::create_directory(dir.File("elsewhere"));
    const std::string target = dir.File("out/cut.png");
    writeText(target, "old contents");
    const std::string leftover = test_support::killedWriteLeftover(target);
    ASSERT_FALSE(leftover.empty());
    const std::string otherFolder = test_support::killedWriteLeftover(dir.File("elsewhere/cut.png"));
    ASSERT_FALSE(otherFolder.empty());
    writeText(dir.File("out/.cut.png.Ab12Cd"), "another program's"); // not of our naming
    EXPECT_EQ(readAll(target), "old contents");

    saver->dealSaveImage(QString::fromStdString(target));
    ASSERT_TRUE(spinUntil([&] { return readAll(target) != "old contents"; }));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(dir.File("out/.cut.png.Ab12Cd")));
    EXPECT_EQ(entries(dir.File("out")), 2u);
    EXPECT_TRUE(fs::exists(otherFolder));
}

// A large pasted picture is worked on in a copy named "Resize_pasted.png"; the proposal is the picture's
// own name.
TEST_F(SaveTest, PanelProposesThePhotosOwnNameForAReducedPhoto) {
    reducedResult();
    scribble->imageFilePath = QStringLiteral("/tmp/PhotoImage_Resize/Resize_pasted.png");
    scribble->imageFileOriginalPath = QStringLiteral("/tmp/PhotoImage_Resize/pasted.png");
    saver->onSave();
    ASSERT_TRUE(saver->savePanel() && saver->savePanel()->isVisible());
    auto* nameField = saver->savePanel()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nameField);
    EXPECT_EQ(nameField->text(), QStringLiteral("pasted_cut.png"));
    saver->savePanel()->reject();
}

TEST_F(SaveTest, BusyWorkerOrNoPhotoRefusesSaveAndCopy) {
    saver->onSave(); // no photo: nothing at all
    EXPECT_FALSE(saver->savePanel());
    EXPECT_FALSE(saver->lastAlert());
    smallResult();
    scribble->matting = true;
    QGuiApplication::clipboard()->clear();
    const std::function<void()> commands[] = {[&] { saver->onSave(); }, [&] { saver->onCopyToClipboard(); }};
    for (const auto& command : commands) {
        command();
        ASSERT_TRUE(saver->lastAlert());
        EXPECT_EQ(saver->lastAlert()->informativeText(), SaveAndCopy::busyText());
        saver->lastAlert()->close();
    }
    EXPECT_FALSE(saver->savePanel());
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    scribble->matting = false;
    saver->onCopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(80, 60));
}

TEST_F(SaveTest, ReducedPhotoSavesAtFullSizeBehindTheSheet) {
    reducedResult();
    saver->dealSaveImage(path("full.png"));
    ASSERT_TRUE(saver->progressSheet());
    watchSheet();
    ASSERT_TRUE(spinUntil([&] { return !saver->progressSheet()->isVisible(); }));
    EXPECT_EQ(sheetTexts, (QStringList{SaveAndCopy::waitText(), SaveAndCopy::successText()}));
    const cv::Mat written = imaging::decodeImageFile(dir.File("full.png"), imaging::DecodeChannels::AsStored);
    EXPECT_EQ(written.size(), cv::Size(3000, 2000));
    EXPECT_EQ(scribble->shareMattingCalls, 1);
    EXPECT_FALSE(saver->lastAlert());
}

// The panel's OK starts the save as the panel closes, on the event loop's next turn, with no delay that a
// timer would have to end: only the events posted by then are delivered before the save is looked at.
TEST_F(SaveTest, ThePanelsOkStartsTheSaveAtOnce) {
    reducedResult();
    saver->onSave();
    QFileDialog* panel = saver->savePanel();
    ASSERT_TRUE(panel && panel->isVisible());
    panel->setDirectory(QString::fromStdString(dir.Path()));
    panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("at_once.png"));
    static_cast<QDialog*>(panel)->accept();
    EXPECT_FALSE(panel->isVisible());
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(saver->progressSheet());
    EXPECT_TRUE(saver->progressSheet()->isVisible());
    EXPECT_EQ(scribble->shareMattingCalls, 1);
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(path("at_once.png")); }));
}

TEST_F(SaveTest, MainThreadWriteAndDeterminateProgress) {
    saver->saveOriginalImageOnMainThread(); // no save pending: nothing
    EXPECT_FALSE(saver->progressSheet());
    reducedResult();
    scribble->matting = true; // keeps the worker's job from writing first
    saver->dealSaveImage(path("main.png"));
    watchSheet();
    saver->updateSaveProgressWindow(40);
    saver->saveOriginalImageOnMainThread();
    EXPECT_EQ(sheetTexts,
              (QStringList{SaveAndCopy::waitText(), SaveAndCopy::waitText(), SaveAndCopy::successText()}));
    EXPECT_FALSE(saver->progressSheet()->isVisible());
    EXPECT_EQ(imaging::decodeImageFile(dir.File("main.png"), imaging::DecodeChannels::AsStored).size(),
              cv::Size(3000, 2000));
    saver->cancelAllTaskButtonClicked();
}

// The worker's full-size pass can fail (its photo gone, say): the sheet does not wait for Cancel.
TEST_F(SaveTest, AFailedFullSizePassEndsTheSaveWithItsReason) {
    reducedResult();
    scribble->matting = true; // keeps the stand-in's job from writing first
    saver->dealSaveImage(path("failed.png"));
    ASSERT_TRUE(saver->progressSheet());
    watchSheet();
    std::thread worker([] {
        ui::NotificationCenter::defaultCenter().postNotification(
            workspace::kSaveOriginalImageFailedNotification, nullptr, QStringLiteral("The photo is gone."));
    });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return !saver->progressSheet()->isVisible(); }));
    EXPECT_EQ(sheetTexts, (QStringList{SaveAndCopy::failureText()}));
    ASSERT_TRUE(alertShown(SaveAndCopy::failureText()));
    EXPECT_EQ(saver->lastAlert()->informativeText(), QStringLiteral("The photo is gone."));
    saver->lastAlert()->close();
    EXPECT_FALSE(fs::exists(dir.File("failed.png")));
    saver->cancelAllTaskButtonClicked();
}

TEST_F(SaveTest, SaveDuringAMattingWaitsForTheCompleteMatte) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "working size");
        showResult(reduced);
        const QString early = path(reduced ? "early_full.png" : "early.png");
        const QString late = path(reduced ? "late_full.png" : "late.png");
        scribble->matting = true; // a working-size matting runs
        saver->dealSaveImage(early);
        spinFor(0.2);
        EXPECT_TRUE(saver->progressSheet() && saver->progressSheet()->isVisible());
        EXPECT_FALSE(QFileInfo::exists(early));
        // The matting completes: the pane gets the complete cut-out, the full-size job its matte.
        const ui::RgbaImage complete = halfCutOut(80, 60, {0, 255, 0, 255});
        if (reduced)
            scribble->setImgOriginalMatteImage(halfCutOut(3000, 2000, {0, 255, 0, 255}));
        else
            pane->setImage(complete);
        scribble->matting = false;
        ASSERT_TRUE(spinUntil([&] { return !saver->progressSheet()->isVisible(); }));
        ASSERT_TRUE(QFileInfo::exists(early));
        scribble->joinJob();
        // The same save made after the matting finished writes the same bytes.
        saver->dealSaveImage(late);
        ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(late); }));
        EXPECT_TRUE(
            spinUntil([&] { return !saver->progressSheet() || !saver->progressSheet()->isVisible(); }));
        EXPECT_EQ(readAll(early.toStdString()), readAll(late.toStdString()));
        scribble->joinJob();
    }
}

TEST_F(SaveTest, CancelDuringATiledSaveWritesNothing) {
    const cv::Size full(6000, 4000);
    const std::string photo = dir.File("large.jpg");
    cv::Mat pixels(full, CV_8UC3);
    cv::randu(pixels, 0, 256);
    ASSERT_TRUE(test_support::imwrite(photo, pixels));
    openPhoto(981, 4000, QStringLiteral("/tmp/large.jpg"));
    scribble->imageFileOriginalPath = QString::fromStdString(photo);
    showCutOut(halfCutOut(1472, 981), ViewRect{0, 25, 600, 400});
    pane->onImageBackground();
    ASSERT_TRUE(spinUntil([&] { return !pane->backgroundPreview().isNull(); }));
    scribble->setImgOriginalMatteImage(halfCutOut(full.width, full.height));
    fs::create_directory(dir.File("out"));
    const std::string target = dir.File("out/cut.png");
    writeText(target, "old contents");

    // The save waits in its first tile of the blurred background until the test's Cancel has raised its
    // stop flag: it is still running when the Cancel comes, however fast or slow the machine.
    std::atomic<bool> inTiles{false};
    const BeforeTileHook gate([&] {
        if (!inTiles.exchange(true)) test_support::pollUntil([&] { return pane->isDrawFiltersCancelled(); });
    });
    saver->dealSaveImage(QString::fromStdString(target));
    ASSERT_TRUE(spinUntil([&] { return inTiles.load(); }));
    saver->progressSheet()->cancelButton()->click();
    // "Cancel" returns once the worker is idle; nothing was written and nothing is left behind.
    EXPECT_TRUE(scribble->isEndThreadStatus());
    EXPECT_FALSE(saver->progressSheet()->isVisible());
    spinFor(0.1);
    EXPECT_EQ(readAll(target), "old contents");
    EXPECT_EQ(entries(dir.File("out")), 1u);
    EXPECT_FALSE(saver->lastAlert());
    EXPECT_TRUE(saver->saveFilePath().isEmpty());
}

TEST_F(SaveTest, AFolderInPlaceOfTheFileShowsAnError) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "full size" : "working size");
        showResult(reduced);
        const std::string target = dir.File(reduced ? "full.png" : "cut.png");
        fs::create_directory(target);
        saver->dealSaveImage(QString::fromStdString(target));
        ASSERT_TRUE(spinUntil([&] { return alertShown(SaveAndCopy::failureText()); }));
        EXPECT_FALSE(saver->lastAlert()->informativeText().isEmpty());
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_TRUE(fs::is_empty(target));
        if (reduced) {
            watchSheet();
            EXPECT_FALSE(saver->progressSheet()->isVisible());
        }
        saver->lastAlert()->close();
        scribble->joinJob();
    }
}

// --- Failed writes in a private mount namespace and under a file size limit ---

class SaveFailureChild : public SaveTest {
protected:
    // Saves to `target` twice (working size, then full size) and expects the error alert each time with
    // the old contents untouched and nothing else in the folder.
    void expectFailures(const std::string& folder, const std::string& target) {
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(reduced ? "full size" : "working size");
            // Noise, so that no file fits in the 16 KiB of the full disk or under the size limit.
            if (reduced) {
                reducedResult();
                scribble->setImgOriginalMatteImage(
                    ui::RgbaImage::fromPixels(rgba_fixture::noise(3000, 2000)));
            } else {
                smallResult();
                showCutOut(ui::RgbaImage::fromPixels(rgba_fixture::noise(400, 300)),
                           ViewRect{100, 100, 400, 300});
            }
            saver->dealSaveImage(QString::fromStdString(target));
            ASSERT_TRUE(spinUntil([&] { return alertShown(SaveAndCopy::failureText()); }, 120));
            EXPECT_EQ(readAll(target), "old contents");
            EXPECT_EQ(entries(folder), 1u);
            saver->lastAlert()->close();
            scribble->joinJob();
        }
    }
};

const char* const kChildCase = "SAVE_FAILURE_CASE";

TEST_F(SaveFailureChild, Run) {
    const char* which = std::getenv(kChildCase);
    if (!which) GTEST_SKIP() << "run by SaveFailures in a private mount namespace";
    const std::string folder = dir.File("mnt");
    fs::create_directory(folder);
    const std::string target = folder + "/cut.png";
    const std::string kind = which;
    const test_support::MountsAt mounts(folder);
    if (kind == "limit") {
        signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of ending the process
        writeText(target, "old contents");
        const rlimit limit{2048, 2048};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    } else {
        ASSERT_TRUE(test_support::mountTmpfs(folder, "size=16k"));
        writeText(target, "old contents");
        if (kind == "read-only") {
            ASSERT_TRUE(test_support::mountReadOnly(folder));
        }
    }
    expectFailures(folder, target);
}

TEST(SaveFailures, FullDiskReadOnlyFolderAndFileSizeLimit) {
    std::string skipped;
    for (const char* kind : {"full", "read-only", "limit"}) {
        SCOPED_TRACE(kind);
        const auto mounts = std::string(kind) == "limit" ? test_support::ChildMounts::Shared
                                                         : test_support::ChildMounts::Private;
        if (!test_support::runTestInChild("SaveFailureChild.Run", kChildCase, kind, mounts))
            skipped += std::string(skipped.empty() ? "" : ", ") + kind;
    }
    // The cases that could run have run; those that need what the system cannot give are skipped.
    if (!skipped.empty()) GTEST_SKIP() << skipped << ": " << test_support::privateMountsUnavailable();
}

} // namespace

// --- The save through the real scribble pane and its worker ---

namespace {

// The scribble pane with its jobs and worker, over an in-memory document and stand-in engines that
// can be held, stopped and made to throw, beside the real result pane and the save.
class RealWorkerSave : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(2 * PaneTest::kWidth, PaneTest::kHeight);
        scribble = new ScribbleView(&window, fake::engineFactory(control));
        scribble->setGeometry(0, 0, PaneTest::kWidth, PaneTest::kHeight);
        scribble->setScreenFrameSource([] {
            return workspace::ScreenFrame{0, 0, 2 * PaneTest::kWidth,
                                          PaneTest::kHeight + workspace::kTitleBarHeight};
        });
        scribble->setDocument(std::make_unique<fake::Document>());
        pane = new ShowImageView(&window);
        pane->setGeometry(PaneTest::kWidth, 0, PaneTest::kWidth, PaneTest::kHeight);
        link = std::make_unique<workspace::ShowImageViewLink>(pane);
        scribble->setShowImageView(link.get());
        pane->setScribbleView(scribble);
        saver = new SaveAndCopy(&window);
        saver->setPanes(scribble, pane);
        saver->setUserDefaults(&defaults);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        control.release();
        scribble->cancelCutOutImageThread();
    }

    // Imports a photo of `size` whose working size the stand-in engines report as `working`, and cuts.
    void openAndCut(cv::Size size, cv::Size working) {
        const std::string photo = dir.File("photo.png");
        ASSERT_TRUE(test_support::imwrite(photo, cv::Mat(size, CV_8UC3, cv::Scalar(30, 90, 150))));
        control.loadWidth = working.width;
        control.loadHeight = working.height;
        ASSERT_EQ(scribble->importImage(QString::fromStdString(photo)), 0);
        scribble->setKestravMode(1);
        scribble->grabCutWithScribble();
    }
    bool settle() {
        return test_support::spinUntilSettled([&] { return scribble->jobs().worker().hasNoWork(); });
    }
    bool alertShown() const {
        return saver->lastAlert() && saver->lastAlert()->isVisible() &&
               saver->lastAlert()->text() == SaveAndCopy::failureText();
    }

    test_support::TempDir runtime{"runtime"};
    test_support::EnvGuard xdg{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
    test_support::TempDir dir{"real-save"};
    ui::UserDefaults defaults{QString::fromStdString(dir.File("settings.conf"))};
    fake::EngineControl control;
    QWidget window;
    ScribbleView* scribble = nullptr;
    ShowImageView* pane = nullptr;
    std::unique_ptr<workspace::ShowImageViewLink> link;
    SaveAndCopy* saver = nullptr;
};

} // namespace

// The rectangle tool stops the working-size matting of a photo used at its own size; the pane still shows
// the preview matte. The save mattes at working size again and writes that matte, never the preview's.
TEST_F(RealWorkerSave, AStoppedWorkingMattingIsCompletedBeforeTheSave) {
    control.holdNext("solveAlpha"); // the working-size matting that follows the cut, until stopped
    openAndCut({48, 40}, {48, 40});
    // The matting is queued on the main thread when the cut's trimap arrives there.
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(control.mutex);
        return control.holding;
    }));
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kStopCutOutThreadNotification);
    ASSERT_TRUE(settle());
    const int previewMatte = control.matteValue.load() - 1; // the last matte shown: the cut's preview
    ASSERT_EQ(control.count("solveAlpha"), 1);

    const std::string target = dir.File("cut.png");
    saver->dealSaveImage(QString::fromStdString(target));
    ASSERT_TRUE(spinUntil([&] { return fs::exists(target); }));
    EXPECT_EQ(control.count("solveAlpha"), 2) << "matted again, to its end";
    const cv::Mat written = imaging::decodeImageFile(target, imaging::DecodeChannels::AsStored);
    ASSERT_EQ(written.size(), cv::Size(48, 40));
    // A stand-in matte carries its number in blue.
    EXPECT_EQ(written.at<cv::Vec4b>(0, 0)[0], previewMatte + 1);
    EXPECT_FALSE(saver->lastAlert());
}

// A failure inside the full-size pass ends the save as a failed write does: the sheet closes and the
// alert gives the pass's message, with the real reason in its details.
TEST_F(RealWorkerSave, AFailedFullSizePassClosesTheSheetAndSaysWhy) {
    const struct {
        const char* name;
        const char* message;
        std::function<void(fake::EngineControl&)> fail;
        std::string detail;
    } cases[] = {
        {"an engine that throws", "The cut-out could not be made at the picture's full size.",
         [](fake::EngineControl& c) { c.throwIn = "matteWithAlphaAndBackground"; }, "fake failure"},
        {"a photo that cannot be read", "The picture could not be read at its full size.",
         [](fake::EngineControl& c) { c.failLoads = true; }, "photo.jpg: the file does not exist"},
    };
    openAndCut({1600, 1200}, {1472, 1104});
    ASSERT_TRUE(settle());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control.loadWidth = 1600; // the full-size engine's photo
        control.loadHeight = 1200;
        c.fail(control);
        const std::string target = dir.File("full.png");
        saver->dealSaveImage(QString::fromStdString(target));
        ASSERT_TRUE(saver->progressSheet());
        ASSERT_TRUE(spinUntil([&] { return alertShown(); }));
        EXPECT_FALSE(saver->progressSheet()->isVisible());
        EXPECT_EQ(saver->lastAlert()->informativeText(), QString::fromUtf8(c.message));
        EXPECT_TRUE(saver->lastAlert()->detailedText().contains(QString::fromStdString(c.detail)))
            << saver->lastAlert()->detailedText().toStdString();
        EXPECT_FALSE(fs::exists(target));
        saver->lastAlert()->close();
        control.failLoads = false;
        ASSERT_TRUE(settle());
    }
}
