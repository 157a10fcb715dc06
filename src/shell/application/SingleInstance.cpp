// The lock decides who runs (a socket file alone cannot: it outlives a crashed program, and two starts at
// once could both remove it and listen); the socket only carries the files.
//
// A hand-over is one message, the QDataStream form of a QStringList, followed by the sender's close. The
// message is parsed here rather than by QDataStream's list reader, which would reserve room for whatever
// count the first four bytes claim.
#include "SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace shell {

namespace {

// How long a later start tries to reach the running one (which may still be starting to listen).
constexpr int kHandOverMs = 5000;

// The paths of a whole hand-over message; false for a message that is cut short or not ours.
bool parseHandOver(const QByteArray& message, QStringList& files) {
    QDataStream stream(message);
    quint32 count = 0;
    stream >> count;
    // Each path takes at least its four-byte length.
    if (stream.status() != QDataStream::Ok || count > quint32(message.size() / 4)) return false;
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        stream >> path;
        if (stream.status() != QDataStream::Ok) return false;
        files << path;
    }
    return stream.atEnd();
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    if (m_lockFd >= 0) close(m_lockFd); // releases the lock
}

QString SingleInstance::socketPath() const { return m_folder + "/instance.socket"; }

bool SingleInstance::isListening() const { return m_server && m_server->isListening(); }

SingleInstance::Role SingleInstance::claim(const QStringList& files) {
    if (m_folder.isEmpty()) {
        m_error = "no private runtime folder";
        return Role::Failed;
    }
    if (takeLock()) {
        if (!listen()) return Role::Failed;
        m_relisten = new QTimer(this);
        connect(m_relisten, &QTimer::timeout, this, &SingleInstance::keepListening);
        m_relisten->start(m_limits.relistenMs);
        return Role::Primary;
    }
    if (!m_error.isEmpty()) return Role::Failed;
    return handOver(files) ? Role::HandedOver : Role::Failed;
}

bool SingleInstance::takeLock() {
    const QByteArray path = (m_folder + "/instance.lock").toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QString("cannot open %1: %2").arg(QString::fromLocal8Bit(path), std::strerror(errno));
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false; // another start holds it
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstance::listen() {
    // A socket file left by a program that ended without removing it; the lock says nobody listens.
    QLocalServer::removeServer(socketPath());
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readHandOver);
    }
    if (!m_server->listen(socketPath())) {
        m_error = "cannot listen on " + socketPath() + ": " + m_server->errorString();
        return false;
    }
    return true;
}

// The toolkit closes its server (and removes the socket file) when an accept fails, as it does when the
// process is out of file descriptors; later starts would then find no program to hand over to.
void SingleInstance::keepListening() {
    if (!m_server->isListening()) listen();
}

bool SingleInstance::handOver(const QStringList& files) {
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << files;
    }
    const QDeadlineTimer deadline(kHandOverMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(message);
            socket.flush();
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            }
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(int(deadline.remainingTime()));
            return true;
        }
        QThread::msleep(50); // the running start may not listen yet
    }
    m_error = "the running program does not answer on " + socketPath();
    return false;
}

void SingleInstance::readHandOver() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_open >= m_limits.connections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

// One connection: its bytes up to the message bound, until the sender closes (the message is then
// delivered) or the time is up or the bound passed (the connection is dropped, nothing opened).
void SingleInstance::serve(QLocalSocket* socket) {
    ++m_open;
    struct Connection {
        QByteArray message;
        bool ended = false;
    };
    auto connection = std::make_shared<Connection>();
    const qint64 bound = m_limits.messageBytes;
    socket->setReadBufferSize(bound + 1);
    const auto take = [socket, connection, bound] {
        connection->message.append(socket->read(bound + 1 - connection->message.size()));
        return connection->message.size() <= bound;
    };
    const auto end = [this, socket, connection](bool deliver) {
        if (connection->ended) return;
        connection->ended = true;
        --m_open;
        socket->abort(); // emits disconnected again, which finds the connection ended
        socket->deleteLater();
        QStringList files;
        if (deliver && parseHandOver(connection->message, files) && !files.isEmpty() && m_receiver)
            m_receiver(files);
    };
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [end] { end(false); });
    deadline->start(m_limits.connectionMs);
    connect(socket, &QLocalSocket::readyRead, socket, [take, end] {
        if (!take()) end(false);
    });
    connect(socket, &QLocalSocket::disconnected, socket, [take, end] { end(take()); });
    // Bytes and even the close may have come before the signals were connected.
    if (socket->bytesAvailable() > 0 && !take()) end(false);
    if (socket->state() == QLocalSocket::UnconnectedState) end(take());
}

} // namespace shell
