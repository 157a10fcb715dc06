// The lock decides who runs (a socket file alone cannot: it outlives a crashed program, and two starts at
// once could both remove it and listen); the socket only carries the files.
//
// The message is parsed here rather than by QDataStream's list reader, which would reserve room for
// whatever count the list's first four bytes claim.
#include "SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr qint64 kLengthBytes = 4;
// A socket's path with its closing zero fills at most 108 bytes.
constexpr qsizetype kSocketPathLimit = 107;
// The pause between a later start's tries.
constexpr int kRetryMs = 50;
constexpr qsizetype kTakenBytes = sizeof SingleInstance::kTaken - 1;

int remainingMs(const QDeadlineTimer& deadline) { return int(std::max<qint64>(deadline.remainingTime(), 0)); }

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The paths of a message's list; false for one that is cut short or not ours.
bool parseList(const QByteArray& payload, QStringList& files) {
    QDataStream stream(payload);
    quint32 count = 0;
    stream >> count;
    // Each path takes at least its four-byte length.
    if (stream.status() != QDataStream::Ok || count > quint32(payload.size() / 4)) return false;
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        stream >> path;
        if (stream.status() != QDataStream::Ok) return false;
        files << path;
    }
    return stream.atEnd();
}

// What a connection has sent so far.
struct Connection {
    QByteArray bytes;
    qint64 expected = -1; // the message's length once its first four bytes came
    bool ended = false;
};

enum class Received { Partial, Whole, Refused };

// Reads what `socket` holds, never past the message that its length announces.
Received receive(QLocalSocket& socket, Connection& connection, qint64 bound) {
    for (;;) {
        if (connection.expected < 0 && connection.bytes.size() >= kLengthBytes) {
            connection.expected = qFromBigEndian<quint32>(connection.bytes.constData());
            if (connection.expected > bound) return Received::Refused;
        }
        const qint64 whole = kLengthBytes + std::max<qint64>(connection.expected, 0);
        if (connection.expected >= 0 && connection.bytes.size() == whole) return Received::Whole;
        const QByteArray more = socket.read(whole - connection.bytes.size());
        if (more.isEmpty()) return Received::Partial;
        connection.bytes += more;
    }
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString whyNoFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_error(std::move(whyNoFolder)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();      // removes the socket file, which may be reached through the folder
    if (m_lockFd >= 0) ::close(m_lockFd); // releases the lock
    if (m_folderFd >= 0) ::close(m_folderFd);
}

QString SingleInstance::socketPath() const { return m_folder + "/instance.socket"; }

QString SingleInstance::socketAddress() const {
    const QString path = socketPath();
    if (QFile::encodeName(path).size() <= kSocketPathLimit || m_folderFd < 0) return path;
    return QStringLiteral("/proc/self/fd/%1/instance.socket").arg(m_folderFd);
}

bool SingleInstance::isListening() const { return m_server && m_server->isListening(); }

QByteArray SingleInstance::handOverMessage(const QStringList& files) {
    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << files;
    }
    QByteArray message(kLengthBytes, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), message.data());
    return message + payload;
}

SingleInstance::Role SingleInstance::claim(const QStringList& files) {
    if (m_folder.isEmpty()) {
        m_error = "There is no private runtime folder: " +
                  (m_error.isEmpty() ? QStringLiteral("none was given") : m_error) + ".";
        return Role::Failed;
    }
    m_error.clear();
    if (!openFolder()) return Role::Failed;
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

bool SingleInstance::openFolder() {
    m_folderFd = ::open(QFile::encodeName(m_folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd >= 0) return true;
    m_error = QStringLiteral("The runtime folder \"%1\" cannot be opened: %2.").arg(m_folder, systemError());
    return false;
}

bool SingleInstance::takeLock() {
    const int fd = ::openat(m_folderFd, "instance.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("The lock \"%1/instance.lock\" cannot be opened: %2.")
                      .arg(m_folder, systemError());
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false; // another start holds it
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstance::listen() {
    // A socket file left by a program that ended without removing it; the lock says nobody listens.
    QLocalServer::removeServer(socketAddress());
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readHandOver);
    }
    if (!m_server->listen(socketAddress())) {
        m_error = QStringLiteral("The program cannot listen on \"%1\": %2.")
                      .arg(socketPath(), m_server->errorString());
        return false;
    }
    return true;
}

// The toolkit closes its server (and removes the socket file) when an accept fails, as it does when the
// process is out of file descriptors; later starts would then find no program to hand over to.
void SingleInstance::keepListening() {
    if (!m_server->isListening()) listen();
}

// The running program may be busy, starting to listen, or at its connection limit: a start tries again
// until its deadline.
bool SingleInstance::handOver(const QStringList& files) {
    const QByteArray message = handOverMessage(files);
    if (message.size() - kLengthBytes > m_limits.messageBytes) {
        m_error = QStringLiteral("The %1 files named are too many to hand to the running program at once.")
                      .arg(files.size());
        return false;
    }
    const QDeadlineTimer deadline(m_limits.handOverMs);
    QString why;
    for (;;) {
        QString attempt;
        if (tryHandOver(message, remainingMs(deadline), attempt)) return true;
        // A try that the deadline cut short tells less than the one before it.
        if (why.isEmpty() || !deadline.hasExpired()) why = attempt;
        if (deadline.hasExpired()) break;
        QThread::msleep(std::min(kRetryMs, remainingMs(deadline)));
    }
    m_error =
        QStringLiteral("The running program did not take the files to open within %1 s (through \"%2\"): %3.")
            .arg(m_limits.handOverMs / 1000.0)
            .arg(socketPath(), why);
    return false;
}

// One try: the message sent and the answer awaited. False with the reason in `why`.
bool SingleInstance::tryHandOver(const QByteArray& message, int milliseconds, QString& why) const {
    const QDeadlineTimer deadline(milliseconds);
    QLocalSocket socket;
    socket.connectToServer(socketAddress());
    if (!socket.waitForConnected(remainingMs(deadline))) {
        why = socket.errorString();
        return false;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(remainingMs(deadline))) {
    }
    QByteArray answer;
    for (;;) {
        answer += socket.read(kTakenBytes - answer.size());
        if (answer.size() >= kTakenBytes || !socket.waitForReadyRead(remainingMs(deadline))) break;
    }
    answer += socket.read(kTakenBytes - answer.size()); // what came with the close
    if (answer == kTaken) return true;
    why = socket.state() == QLocalSocket::ConnectedState
              ? QStringLiteral("it did not answer")
              : QStringLiteral("it closed the connection unanswered");
    socket.abort();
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

// One connection: its message within the connection's time. A whole message of paths is answered and
// its paths delivered; anything else drops the connection unanswered, and nothing is opened.
void SingleInstance::serve(QLocalSocket* socket) {
    ++m_open;
    auto connection = std::make_shared<Connection>();
    const qint64 bound = m_limits.messageBytes;
    socket->setReadBufferSize(kLengthBytes + bound);
    const auto end = [this, socket, connection](bool whole) {
        if (connection->ended) return;
        connection->ended = true;
        --m_open;
        QStringList files;
        bool taken = whole && parseList(connection->bytes.mid(kLengthBytes), files);
        // Taken only when the answer reaches a sender that still waits for it: one that gave up (its
        // deadline passed while this program was busy) has told its user that the files were not taken.
        if (taken)
            taken = socket->write(kTaken, kTakenBytes) == kTakenBytes && socket->flush() &&
                    socket->bytesToWrite() == 0;
        socket->abort(); // emits disconnected again, which finds the connection ended
        socket->deleteLater();
        if (taken && !files.isEmpty() && m_receiver) m_receiver(files);
    };
    const auto take = [socket, connection, bound, end] {
        if (connection->ended) return;
        const Received received = receive(*socket, *connection, bound);
        if (received != Received::Partial) end(received == Received::Whole);
    };
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [end] { end(false); });
    deadline->start(m_limits.connectionMs);
    connect(socket, &QLocalSocket::readyRead, socket, take);
    // A sender that closes never waits for an answer: what it sent is not taken.
    connect(socket, &QLocalSocket::disconnected, socket, [end] { end(false); });
    // Bytes and even the close may have come before the signals were connected.
    if (socket->state() == QLocalSocket::UnconnectedState)
        end(false);
    else
        take();
}

} // namespace shell
