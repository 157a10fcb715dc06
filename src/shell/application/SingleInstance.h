// One running program per user. The first start holds a lock file in the user's private runtime folder
// for its whole life and listens on a local socket beside it; a later start finds the lock taken, hands
// the files named on its command line to the running program over the socket and exits. So one live
// document (whose path is fixed) and one temporary folder are never shared by two programs.
//
// The socket is reachable by the same user only, but what arrives on it is still taken as untrusted: each
// connection may send one message of bounded size within a bounded time and is then closed; only a few
// connections are served at once; and a server that the toolkit closed after a failed accept (out of file
// descriptors) is opened again.
//
// Ownership: the lock and the server live with the object. Thread: main only.
#pragma once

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
        HandedOver, // another start runs; the files were handed to it
        Failed,     // neither: no private folder, or the running start did not answer
    };

    // The bounds of what the running program takes from the socket.
    struct Limits {
        qint64 messageBytes = 1 << 20; // one hand-over's message: far more than any command line
        int connectionMs = 5000;       // a connection's life, from accept to its last byte
        int connections = 8;           // served at once; further ones are closed at once
        int relistenMs = 1000;         // how often a server that stopped listening is opened again
    };

    // `folder` holds the lock and the socket: the user's private runtime folder.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Before claim(); the program keeps the defaults.
    void setLimits(const Limits& limits) { m_limits = limits; }

    // Takes the program's place, or hands `files` (absolute paths) to the start that holds it.
    Role claim(const QStringList& files);

    // Called once per hand-over with the paths that a later start handed over, in order (Primary only).
    void setReceiver(std::function<void(const QStringList& paths)> receiver) {
        m_receiver = std::move(receiver);
    }

    // Why claim() failed.
    const QString& error() const { return m_error; }
    QString socketPath() const;
    // Whether the server is listening now (Primary only).
    bool isListening() const;

private:
    bool takeLock();
    bool handOver(const QStringList& files);
    bool listen();
    void keepListening();
    void readHandOver();
    void serve(QLocalSocket* socket);

    QString m_folder;
    Limits m_limits;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    QTimer* m_relisten = nullptr;
    int m_open = 0; // connections being served
    std::function<void(const QStringList&)> m_receiver;
    QString m_error;
};

} // namespace shell
