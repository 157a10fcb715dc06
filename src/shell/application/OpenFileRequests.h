// The open-file requests of the platform (files named on the command line, handed over by a second start,
// or dropped on the window), turned into "openImage" for the cut-out workspace.
//
// A request is taken when its lower-cased name ends in one of the decoder's types (a plain suffix test),
// or when no file is there: the workspace then tells the user that the file does not exist, as it tells
// any other file it cannot open (nothing but the standard error would see it otherwise). "openImage"
// follows 1.0 s after each taken request, with no object and user info {"fileNames": [path]}. The workspace
// hears that name only after its own set-up, which may end later than 1.0 s after launch (software GL is
// slow to start): until it announces that it is ready, due requests are held, and they are posted in
// request order the moment it is. The launch holds them likewise until the live document is open
// (holdUntilDocumentOpens, then documentOpened): a photo has nowhere to go before, and a launch whose
// document cannot be made opens none. "prepareImage", with the same user info, is posted the moment a
// request is taken, so that the workspace may prepare the photo during the wait.
//
// Ownership: the object observes the readiness name on the default platform centre while it lives.
// Thread: main only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace shell {

// The delay between a request and its "openImage".
inline constexpr double kOpenFileDelaySeconds = 1.0;

class OpenFileRequests {
public:
    // Runs `fn` `seconds` from now on the main loop; the program's is ui::performAfterDelay.
    using Scheduler = std::function<void(double seconds, std::function<void()> fn)>;

    // `readyName` is the workspace's notification that its set-up is done; an empty `scheduler` uses the
    // main loop.
    explicit OpenFileRequests(QString readyName, Scheduler scheduler = {});
    ~OpenFileRequests();
    OpenFileRequests(const OpenFileRequests&) = delete;
    OpenFileRequests& operator=(const OpenFileRequests&) = delete;

    // The request for `path`: true when it is taken (and its "openImage" scheduled), false for an empty
    // path or an existing file whose name no image type ends.
    bool openFile(const QString& path);

    // The files of one hand-over from a later start: each is checked by the decoder from its header first
    // (so a missing file, a folder, a pipe or a file that is no picture is refused here, with its reason).
    // Each picture opened would replace the one before it, so only the last of the others is requested as
    // by openFile: a hand-over of thousands of photos prepares and imports one. Returns the refused ones,
    // each as "path: reason", in the order given.
    QStringList openFiles(const QStringList& paths);

    // Posts "openImage" for `path`, or holds it until the workspace is ready.
    void delayOpenFile(const QString& path);

    // Due requests wait for documentOpened() too, as they wait for the workspace.
    void holdUntilDocumentOpens() { m_documentOpen = false; }
    void documentOpened();

    // Requests due but waiting for the workspace or the document.
    const QStringList& heldPaths() const { return m_held; }

private:
    // Whether a request for `path` is taken (see openFile).
    static bool takes(const QString& path);
    void onWorkspaceReady();
    void postHeld();
    static void postOpenImage(const QString& path);

    QString m_readyName;
    Scheduler m_scheduler;
    bool m_ready = false;
    bool m_documentOpen = true;
    QStringList m_held;
};

} // namespace shell
