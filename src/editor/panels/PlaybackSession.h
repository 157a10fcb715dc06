// PlaybackSession: the playback that the painting editor's playback view and playback panel share, made
// of the engine's playback functions. It replays a document's history into a working document of its own,
// one event per step (a stroke point by point), keeps the speed, the pause and the progress, fits the view
// over the document's content, draws the playback canvas, and hands the working document over for
// editing. The steps come from the caller's timer, every Interval() seconds.
//
// Files: the working document, and the copy of the document when the session replays a copy, are new
// files in the temporary folder named after the current time; a name never is that of an existing file or
// of the session's other file. A restart removes the working document it leaves, and the session removes
// both when it goes away. A document replayed where it lies is never removed.
//
// Thread: the main (GL) thread.
#pragma once

#include <functional>
#include <string>

#include "paintdoc/vld.h"

class PlaybackSession {
public:
    // Copies the document at `from` into the new file `to` as a consistent state of it (its store may be
    // writing it meanwhile). True on success.
    using CopyDocument = std::function<bool(const std::string& from, const std::string& to)>;

    // The playback canvas is kCanvasSide pixels square, its first view centred on the canvas origin.
    static constexpr int kCanvasSide = 2048;
    // A session starts at full speed; at speed s a step is due every kSlowestInterval / s seconds.
    static constexpr int kFullSpeed = 32;
    static constexpr float kSlowestInterval = 0.2f;

    // Temporary files go into `tempFolder`. With `copy`, a document is replayed from a copy that `copy`
    // makes; without, from where it lies.
    PlaybackSession(std::string tempFolder, CopyDocument copy);
    // Closes the playback, then removes the working document and the copy.
    ~PlaybackSession();
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // (Re)starts the playback of the document at `path`, or with null of the same document again, in a new
    // working document (the one before is removed): the view (-1024, -1024, 2048, 2048), the cursor and
    // the progress 0, not paused; the speed stays. False when it could not open (no temporary folder, the
    // document cannot be copied or read): then no step replays anything and nothing is drawn.
    bool Open(const char* path);
    // Closes the playback; everything it wrote is then in the working document. Steps and drawing do
    // nothing afterwards.
    void Close();

    // One timer step. Nothing (-1) while paused, once finished or without a playback. Otherwise the next
    // event is replayed and the progress in percent (0 to 100, cursor over the highest event index) is
    // returned for the caller to show; the last event gives 100 and finishes the playback. A history
    // without events finishes at its first step, which replays nothing and gives 100.
    int Step();
    // Replays the next event (a stroke point by point, or whole) whatever the pause and the progress, and
    // keeps the cursor; the engine's answer (-1 at the end of the log or without a playback).
    int PlayEvent(bool pointByPoint);

    // Speeds below 1 are ignored. The interval follows the speed.
    void SetSpeed(int speed);
    int GetSpeed() const { return m_nSpeed; }
    float GetInterval() const { return m_fInterval; }
    void TogglePause() { m_bPaused = !m_bPaused; }
    bool IsPaused() const { return m_bPaused; }
    // 0 to 1; exactly 1 once finished.
    float GetProgress() const { return m_fProgress; }
    int GetEventCursor() const { return m_nEventCursor; }
    int GetMaxEventIndex() const { return m_nMaxEventIndex; }

    // Shows `content` (canvas pixels: the bounds of the document's layers) whole in a visible area of
    // visibleWidth x visibleHeight points: content taller than the area (for their shapes) fills its
    // height, content wider fills its width; content that fits, and empty content or area, stays at 100 %.
    // True when the view moved (a refresh is then started).
    bool FitContent(VL_RECT content, float visibleWidth, float visibleHeight);
    // The refresh pump, then the playback canvas's middle visibleWidth x visibleHeight pixels onto the
    // screen rectangle from (0, visibleHeight - contentHeight) to (contentWidth, visibleHeight) (points, y
    // up). Nothing without a playback.
    void Draw(float visibleWidth, float visibleHeight, float contentWidth, float contentHeight);

    // Hands the working document over for editing: its path, the view rectangle (`view`), the replay
    // brush's name (`brushName`, 512 bytes) and its five settings (`brushParams`, -5 for one not set), each
    // pointer may be null. A stroke the replay stopped inside is closed and the playback closed, so the
    // file holds every replayed event; the caller copies it before the session goes away. "" (nothing
    // written) without a playback.
    std::string Edit(VL_RECT* view, char* brushName, float* brushParams);

    // The playback handle (null when closed), for the calls a caller makes of its own.
    void* GetHandle() const { return m_pPlayContext; }
    const std::string& GetSourcePath() const { return m_sSourceFilePath; }
    const std::string& GetWorkingPath() const { return m_sPlayFilePath; }

private:
    // A path in the temporary folder made from the current time that names no file and differs from the
    // session's paths.
    std::string NewTempPath() const;
    void RemoveWorkingDocument();
    void RemoveSourceCopy();

    std::string m_sTempFolder;
    CopyDocument m_copy;
    void* m_pPlayContext = nullptr;
    int m_nEventCursor = 0;
    int m_nMaxEventIndex = 0;
    int m_nSpeed = kFullSpeed;
    bool m_bPaused = false;
    float m_fInterval = kSlowestInterval / kFullSpeed;
    float m_fProgress = 0;
    std::string m_sSourceFilePath;
    std::string m_sPlayFilePath;
    bool m_bSourceIsCopy = false;
};
