// The result pane's exports: the snapshot they work from, the working-size save and copy on the main
// thread, and the full-size save that the cut-out worker runs.
#include "result/ShowImageView.h"

#include "result/FilterChainSide.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

ExportSnapshot ShowImageView::exportSnapshot() const {
    ExportSnapshot snapshot;
    snapshot.hasCutOut = !m_showImage.isNull();
    snapshot.backgroundMode = m_nBackgroundMode;
    snapshot.backgroundColor = m_backgroundColor;
    snapshot.backgroundPath = m_sBackgroundPath;
    snapshot.imageRect = m_imageRect;
    snapshot.scaleBgImageRect = m_scaleBgImageRect;
    snapshot.bgImageRect = m_bgImageRect;
    snapshot.imageSize = m_imageSize;
    snapshot.backingScale = devicePixelRatioF();
    snapshot.backgroundChain = m_background->chain();
    snapshot.foregroundChain = m_foreground->chain();
    if (snapshot.hasCutOut) {
        // The filtered preview is a bitmap the renderer may replace, not change; a copy costs little at
        // working size and leaves nothing shared with the main thread's drawing.
        snapshot.shownCutOut = ui::RgbaImage::fromQImage(shownForeground()).pixels().clone();
        snapshot.filteredBackground = m_background->filtered();
    }
    return snapshot;
}

ExportResult ShowImageView::saveImage(const QString& path) {
    finishFilterPreviews(); // what the pane shows once the filters asked for so far are drawn
    std::string error;
    cv::Mat composite = renderWorkingComposite(exportSnapshot(), &error);
    if (composite.empty()) return {error.empty() ? ExportResult::Nothing : ExportResult::Failed, error};
    return writeComposite(path, composite, nullptr);
}

bool ShowImageView::copyToClipboard() {
    finishFilterPreviews();
    const cv::Mat composite = renderWorkingComposite(exportSnapshot());
    if (composite.empty()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(ui::RgbaImage::fromPixels(composite).toQImage().copy());
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasImage();
}

ExportResult ShowImageView::saveOriginalImage(const ExportSnapshot& snapshot,
                                              const ui::RgbaImage& originalCutOut,
                                              const QString& path) const {
    if (!snapshot.hasCutOut) return {};
    std::string error;
    cv::Mat composite = renderFullComposite(snapshot, originalCutOut.pixels(), &m_bTreadStopFlag, &error);
    if (m_bTreadStopFlag.load()) return {ExportResult::Cancelled, {}};
    if (composite.empty()) return {ExportResult::Failed, error};
    return writeComposite(path, composite, &m_bTreadStopFlag);
}
