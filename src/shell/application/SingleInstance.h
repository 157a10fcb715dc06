// One running program per user. The first start holds a lock file in the user's private runtime folder
// for its whole life and listens on a local socket beside it; a later start finds the lock taken, hands
// the files named on its command line to the running program over the socket and exits once the running
// program has said that it took them. So one live document (whose path is fixed) and one temporary folder
// are never shared by two programs, and a hand-over is never lost in silence: a later start that gets no
// answer tries again until its deadline and then fails with the reason.
//
// A hand-over is one message: its length (four bytes, most significant first), then the QDataStream form
// of a QStringList. The running program answers a whole, well-formed message with kTaken and closes.
//
// The socket is reachable by the same user only, but what arrives on it is still taken as untrusted: each
// connection may send one message of bounded size within a bounded time and is then closed; a message
// that is cut short, longer than it says, larger than the bound or no list of paths is refused without an
// answer; only a few connections are served at once; and a server that the toolkit closed after a failed
// accept (out of file descriptors) is opened again.
//
// A socket's path may not be longer than 107 bytes, and the runtime folder may lie deep in the user's
// home: the socket is then reached through the folder's descriptor (/proc/self/fd/N/instance.socket).
//
// Ownership: the lock, the folder's descriptor and the server live with the object. Thread: the thread
// that made the object (the program's main thread; a test may run a later start on a thread of its own).
#pragma once

#include <QByteArray>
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
        Failed,     // neither: no private folder, or the running start did not take the files in time
    };

    // The bounds of what the running program takes from the socket, and of a later start's patience.
    struct Limits {
        // One hand-over's message: more than any command line, whose relative names are sent whole.
        qint64 messageBytes = qint64(64) << 20;
        int connectionMs = 5000; // a connection's life, from accept to its last byte
        int connections = 8;     // served at once; further ones are closed at once
        int relistenMs = 1000;   // how often a server that stopped listening is opened again
        int handOverMs = 10000;  // how long a later start tries to have its files taken
    };

    // The running program's answer to a hand-over it took.
    static constexpr char kTaken[] = "taken";

    // `folder` holds the lock and the socket: the user's private runtime folder; when there is none,
    // `whyNoFolder` says why (claim then fails with it).
    explicit SingleInstance(QString folder, QString whyNoFolder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Before claim(); the program keeps the defaults.
    void setLimits(const Limits& limits) { m_limits = limits; }

    // Takes the program's place, or hands `files` (absolute paths) to the start that holds it.
    Role claim(const QStringList& files);

    // Called once per hand-over with the paths that a later start handed over, in order (Primary only).
    void setReceiver(std::function<void(const QStringList& paths)> receiver) {
        m_receiver = std::move(receiver);
    }

    // Why claim() failed: a sentence naming the folder or the socket.
    const QString& error() const { return m_error; }
    const QString& folder() const { return m_folder; }
    QString socketPath() const;
    // The path by which this process reaches the socket: socketPath(), or the same file through the
    // folder's descriptor when socketPath() is too long for a socket (after claim()).
    QString socketAddress() const;
    // Whether the server is listening now (Primary only).
    bool isListening() const;

    // A hand-over's message for `files`.
    static QByteArray handOverMessage(const QStringList& files);

private:
    bool openFolder();
    bool takeLock();
    bool handOver(const QStringList& files);
    bool tryHandOver(const QByteArray& message, int milliseconds, QString& why) const;
    bool listen();
    void keepListening();
    void readHandOver();
    void serve(QLocalSocket* socket);

    QString m_folder;
    Limits m_limits;
    int m_folderFd = -1;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    QTimer* m_relisten = nullptr;
    int m_open = 0; // connections being served
    std::function<void(const QStringList&)> m_receiver;
    QString m_error;
};

} // namespace shell
