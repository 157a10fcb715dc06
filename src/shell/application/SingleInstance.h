// One running program per user. The first start takes a lock file beside the live document (in the
// user's cache folder, where the document's path is fixed) and another in the user's private runtime folder
// (which holds the temporary files and the socket), and holds both for its whole life; it listens on a
// local socket in the runtime folder and records the socket's path in a file beside the first lock once it
// listens. A later start that finds a lock taken hands the files named on its command line to the
// program that holds it (through the recorded path, or through the runtime folder's socket when it is
// that folder's lock) and exits once the running program has said that it took them. So whatever
// environment two starts see (another runtime folder, or none), one live document and one temporary
// folder are never shared by two programs, and a hand-over is never lost in silence: a later start that
// gets no answer tries again until its deadline and then fails with the reason. While it waits it tries
// the locks again: when the running program quits before it answered, the later start runs the program
// itself and opens its files.
//
// A hand-over is one message: its length (four bytes, most significant first), then the QDataStream form
// of a QStringList. The running program answers a whole, well-formed message with kTaken and closes, and
// hands its paths (an empty list included: a start without files raises the window) to the receiver;
// while it takes no hand-overs (its launch is under way or failed, or it is quitting) it closes without an
// answer.
//
// The socket is reachable by the same user only, but what arrives on it is still taken as untrusted: each
// connection may send one message of bounded size within a bounded time and is then closed; a message
// that is cut short, longer than it says, larger than the bound or no list of paths is refused without an
// answer; empty paths are dropped and paths past a bound are counted, not kept; only a few connections are
// served at once; and a server that the toolkit closed after a failed accept (out of file descriptors) is
// opened again. A later start likewise takes the recorded path as untrusted: a short regular file of the
// user's naming an absolute path, where a socket of the user's must be.
//
// A socket's path may not be longer than 107 bytes, and the runtime folder may lie deep in the user's
// home: the socket is then reached through its folder's descriptor (/proc/self/fd/N/instance.socket).
//
// Ownership: the locks, the folders' descriptors and the server live with the object; the running program
// removes its socket and the recorded path before it gives up the locks. Thread: the thread that made the
// object (the program's main thread; a test may run a later start on a thread of its own).
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace shell {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        Primary,    // this start runs the program; files handed over later reach the receiver
        HandedOver, // another start runs; it took the files
        Failed,     // neither: no folder for the locks or the socket, or the running start did not take the
                    // files in time
    };

    // Where the program's place is kept.
    struct Folders {
        QString document; // beside the live document: the user's cache folder (holds the lock that decides)
        QString runtime;  // the user's private runtime folder (holds the socket and its lock)
        QString why;      // when either is "": why, as a sentence
    };
    // The user's: ui::cacheFolder() and ui::temporaryFolder().
    static Folders userFolders();

    // The paths that one hand-over may carry: thousands of photos at once (a folder's by a pattern), while
    // each is checked from its file's header on the main loop before the last is opened, so that the loop
    // stalls for a fraction of a second at most. Those beyond are refused, counted.
    static constexpr qsizetype kHandOverPaths = 10000;

    // The bounds of what the running program takes from the socket, and of a later start's patience.
    struct Limits {
        // One hand-over's message: more than any command line, whose relative names are sent whole.
        qint64 messageBytes = qint64(64) << 20;
        int connectionMs = 5000;          // a connection's life, from accept to its last byte
        int connections = 8;              // served at once; further ones are closed at once
        int relistenMs = 1000;            // how often a server that stopped listening is opened again
        int handOverMs = 10000;           // how long a later start tries to have its files taken
        qsizetype paths = kHandOverPaths; // kept of one hand-over; further ones are counted
    };

    // The running program's answer to a hand-over it took.
    static constexpr char kTaken[] = "taken";

    explicit SingleInstance(Folders folders, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Before claim(); the program keeps the defaults.
    void setLimits(const Limits& limits) { m_limits = limits; }

    // Takes the program's place, or hands `files` (absolute paths) to the start that holds it.
    Role claim(const QStringList& files);

    // Called once per hand-over that a later start made (Primary only): the non-empty paths it handed over,
    // in order, at most Limits::paths of them, and how many more it named.
    using Receiver = std::function<void(const QStringList& paths, qsizetype pathsBeyond)>;
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }
    // Whether a hand-over is taken now (asked when its message has come whole; none set: always). One that
    // is not is dropped unanswered, as by a busy program: its start tries again and, once this program has
    // quit, runs the program itself.
    void setTaking(std::function<bool()> taking) { m_taking = std::move(taking); }

    // Why claim() failed: a sentence naming the folder, the file or the socket.
    const QString& error() const { return m_error; }
    const Folders& folders() const { return m_folders; }
    QString socketPath() const;
    // The path by which this process reaches the socket: socketPath(), or the same file through the
    // folder's descriptor when socketPath() is too long for a socket (after claim()).
    QString socketAddress() const;
    // The file beside the lock that holds socketPath() while the program runs.
    QString addressPath() const;
    // Whether the server is listening now (Primary only).
    bool isListening() const;

    // A hand-over's message for `files`.
    static QByteArray handOverMessage(const QStringList& files);

signals:
    // The running program is done with a connection: it took its hand-over, or refused or dropped it.
    void connectionEnded(bool taken);

private:
    // Who holds the program's place, as a start finds it.
    enum class Place {
        Ours,     // this start took both locks
        Document, // another program holds the lock beside the document: reached through the recorded path
        Runtime,  // another program (of another cache folder) holds the runtime folder: through its socket
        Failed,   // a lock cannot be opened (m_error)
    };
    enum class Try { Taken, NotTaken, PlaceFree };
    enum class Wait { Done, Closed, Expired, PlaceFree };

    bool openFolders();
    Place takePlace();
    bool becomePrimary();
    bool recordAddress();
    Role handOver(const QStringList& files, Place place);
    Try tryHandOver(const QByteArray& message, Place& place, const QDeadlineTimer& deadline, QString& why);
    Wait waitInSteps(QLocalSocket& socket, Place& place, const QDeadlineTimer& deadline,
                     const std::function<bool(int milliseconds)>& step);
    bool listen();
    void keepListening();
    void readHandOver();
    void serve(QLocalSocket* socket);

    Folders m_folders;
    Limits m_limits;
    int m_documentFolderFd = -1;
    int m_runtimeFolderFd = -1;
    int m_lockFd = -1;        // beside the document
    int m_runtimeLockFd = -1; // in the runtime folder
    QLocalServer* m_server = nullptr;
    QTimer* m_relisten = nullptr;
    int m_open = 0; // connections being served
    Receiver m_receiver;
    std::function<bool()> m_taking;
    QString m_error;
};

} // namespace shell
