// The lock decides who runs (a socket file alone cannot: it outlives a crashed program, and two starts at
// once could both remove it and listen); the socket only carries the files.
#include "SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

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

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    if (m_lockFd >= 0) close(m_lockFd); // releases the lock
}

QString SingleInstance::socketPath() const { return m_folder + "/instance.socket"; }

SingleInstance::Role SingleInstance::claim(const QStringList& files) {
    if (m_folder.isEmpty()) {
        m_error = "no private runtime folder";
        return Role::Failed;
    }
    if (takeLock()) return listen() ? Role::Primary : Role::Failed;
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        m_error = "cannot listen on " + socketPath() + ": " + m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readHandOver);
    return true;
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
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket,
                [socket, buffer] { buffer->append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            QStringList files;
            QDataStream stream(*buffer);
            stream >> files;
            // A message cut short or not ours opens nothing.
            if (stream.status() != QDataStream::Ok) return;
            for (const QString& path : files)
                if (m_receiver) m_receiver(path);
        });
    }
}

} // namespace shell
