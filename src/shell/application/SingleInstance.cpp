// The locks decide who runs (a socket file alone cannot: it outlives a crashed program, and two starts at
// once could both remove it and listen); the socket only carries the files. The lock beside the live
// document decides, as the document's path is fixed whatever runtime folder a start sees; the runtime
// folder's own lock keeps a program of another cache folder from taking the same socket and temporary
// files. A start takes the two in that order, never waiting for either, and gives the first back when the
// second is taken: two starts never wait for each other.
//
// The message is parsed here rather than by QDataStream's list reader, which would reserve room for
// whatever count the list's first four bytes claim and make a string of every empty path.
#include "SingleInstance.h"

#include "platform/ui/folders.h"

#include <QByteArrayView>
#include <QDataStream>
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
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr qint64 kLengthBytes = 4;
// A socket's path with its closing zero fills at most 108 bytes.
constexpr qsizetype kSocketPathLimit = 107;
// The pause between a later start's tries, and the step in which it waits within one.
constexpr int kRetryMs = 50;
constexpr qsizetype kTakenBytes = sizeof SingleInstance::kTaken - 1;
// QDataStream's length of a null string.
constexpr quint32 kNullString = 0xffffffff;

constexpr char kLockName[] = "instance.lock";       // beside the live document
constexpr char kAddressName[] = "instance.address"; // beside it: the socket's path
constexpr char kAddressWritten[] = "instance.address.new";
constexpr char kSocketName[] = "instance.socket"; // in the runtime folder
constexpr char kSocketLockName[] = "instance.socket.lock";
// The longest path that a recorded address may hold.
constexpr qsizetype kAddressBytes = 4096;

int remainingMs(const QDeadlineTimer& deadline) { return int(std::max<qint64>(deadline.remainingTime(), 0)); }

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The non-empty paths of a message's list, at most `bound` of them, and how many more it holds; false for
// a list that is cut short or not ours.
bool parseList(QByteArrayView payload, qsizetype bound, QStringList& files, qsizetype& beyond) {
    const auto* bytes = reinterpret_cast<const uchar*>(payload.data());
    const qsizetype size = payload.size();
    qsizetype at = 0;
    const auto next = [&](quint32& value) {
        if (size - at < 4) return false;
        value = qFromBigEndian<quint32>(bytes + at);
        at += 4;
        return true;
    };
    quint32 count = 0;
    // Each path takes at least its four-byte length.
    if (!next(count) || count > quint32(size / 4)) return false;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!next(length)) return false;
        if (length == kNullString) continue;
        // UTF-16, two bytes a character.
        if (length % 2 != 0 || length > quint32(size - at)) return false;
        if (length > 0 && files.size() < bound) {
            QString path(length / 2, Qt::Uninitialized);
            qFromBigEndian<quint16>(bytes + at, length / 2, path.data());
            files << path;
        } else if (length > 0) {
            ++beyond;
        }
        at += length;
    }
    return at == size;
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
        // No more than has come: a read's buffer is made as large as it asks for.
        const QByteArray more =
            socket.read(std::min(whole - connection.bytes.size(), socket.bytesAvailable()));
        if (more.isEmpty()) return Received::Partial;
        connection.bytes += more;
    }
}

// A lock file in the folder `folderFd`: taken, held by another program, or not to be had.
enum class Lock { Taken, Held, Failed };

Lock takeLock(int folderFd, const char* name, int& lockFd) {
    const int fd = ::openat(folderFd, name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Lock::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Lock::Held;
    }
    lockFd = fd;
    return Lock::Taken;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The socket's path that the running program recorded in kAddressName (`file`) under `folderFd`, read as
// untrusted: a short regular file of the user's holding an absolute path. "" with the reason in `why`.
QString readAddress(int folderFd, const QString& file, QString& why) {
    const int fd = ::openat(folderFd, kAddressName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        why = errno == ENOENT
                  ? QStringLiteral("it has not recorded where it listens (\"%1\" is missing)").arg(file)
                  : QStringLiteral("\"%1\", where it records where it listens, cannot be read: %2")
                        .arg(file, systemError());
        return {};
    }
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
        st.st_size <= kAddressBytes) {
        bytes.resize(kAddressBytes + 1);
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        bytes.resize(n > 0 ? n : 0);
    }
    ::close(fd);
    if (bytes.isEmpty() || bytes.size() > kAddressBytes || !bytes.startsWith('/') || bytes.contains('\0') ||
        bytes.contains('\n')) {
        why = QStringLiteral("\"%1\" does not name where it listens").arg(file);
        return {};
    }
    return QFile::decodeName(bytes);
}

// A socket of the user's at `path`, reached through its folder's descriptor (which the address holds
// when the path is too long for a socket's).
struct SocketReach {
    QString address;
    int folderFd = -1;
    ~SocketReach() { closeFd(folderFd); }
};

bool reachSocket(const QString& path, SocketReach& reach, QString& why) {
    const QByteArray encoded = QFile::encodeName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray folder = slash == 0 ? QByteArray("/") : encoded.left(slash);
    const QByteArray name = encoded.mid(slash + 1);
    reach.folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (reach.folderFd < 0 || ::fstatat(reach.folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        why = QStringLiteral("its socket \"%1\" cannot be reached: %2").arg(path, systemError());
        return false;
    }
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
        why = QStringLiteral("\"%1\" is not a socket of this user").arg(path);
        return false;
    }
    reach.address =
        encoded.size() <= kSocketPathLimit
            ? path
            : QStringLiteral("/proc/self/fd/%1/%2").arg(reach.folderFd).arg(QFile::decodeName(name));
    return true;
}

} // namespace

SingleInstance::Folders SingleInstance::userFolders() {
    Folders folders;
    QString why;
    folders.document = ui::cacheFolder(&why);
    if (folders.document.isEmpty()) {
        folders.why = "There is no folder to keep the document in: " + why + ".";
        return folders;
    }
    folders.runtime = ui::temporaryFolder(&why);
    if (folders.runtime.isEmpty()) folders.why = "There is no private runtime folder: " + why + ".";
    return folders;
}

SingleInstance::SingleInstance(Folders folders, QObject* parent)
    : QObject(parent), m_folders(std::move(folders)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close(); // removes the socket file, which may be reached through the folder
    // The holder's record goes before its locks: a later start finds either both or neither.
    if (m_lockFd >= 0 && m_runtimeLockFd >= 0) ::unlinkat(m_documentFolderFd, kAddressName, 0);
    closeFd(m_runtimeLockFd);
    closeFd(m_lockFd);
    closeFd(m_runtimeFolderFd);
    closeFd(m_documentFolderFd);
}

QString SingleInstance::socketPath() const { return m_folders.runtime + "/" + kSocketName; }

QString SingleInstance::socketAddress() const {
    const QString path = socketPath();
    if (QFile::encodeName(path).size() <= kSocketPathLimit || m_runtimeFolderFd < 0) return path;
    return QStringLiteral("/proc/self/fd/%1/%2").arg(m_runtimeFolderFd).arg(kSocketName);
}

QString SingleInstance::addressPath() const { return m_folders.document + "/" + kAddressName; }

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
    if (m_folders.document.isEmpty() || m_folders.runtime.isEmpty()) {
        m_error = m_folders.why.isEmpty()
                      ? QStringLiteral("There is no folder for the program's lock and socket.")
                      : m_folders.why;
        return Role::Failed;
    }
    m_error.clear();
    if (!openFolders()) return Role::Failed;
    const Place place = takePlace();
    if (place == Place::Ours) return becomePrimary() ? Role::Primary : Role::Failed;
    if (place == Place::Failed) return Role::Failed;
    return handOver(files, place);
}

bool SingleInstance::openFolders() {
    m_documentFolderFd =
        ::open(QFile::encodeName(m_folders.document).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_documentFolderFd < 0) {
        m_error = QStringLiteral("The cache folder \"%1\" cannot be opened: %2.")
                      .arg(m_folders.document, systemError());
        return false;
    }
    m_runtimeFolderFd =
        ::open(QFile::encodeName(m_folders.runtime).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_runtimeFolderFd >= 0) return true;
    m_error = QStringLiteral("The runtime folder \"%1\" cannot be opened: %2.")
                  .arg(m_folders.runtime, systemError());
    return false;
}

SingleInstance::Place SingleInstance::takePlace() {
    const auto failed = [this](const QString& folder, const char* name) {
        m_error = QStringLiteral("The lock \"%1/%2\" cannot be opened: %3.").arg(folder, name, systemError());
        return Place::Failed;
    };
    switch (takeLock(m_documentFolderFd, kLockName, m_lockFd)) {
    case Lock::Held:
        return Place::Document;
    case Lock::Failed:
        return failed(m_folders.document, kLockName);
    case Lock::Taken:
        break;
    }
    const Lock runtime = takeLock(m_runtimeFolderFd, kSocketLockName, m_runtimeLockFd);
    if (runtime == Lock::Taken) return Place::Ours;
    const int savedErrno = errno;
    closeFd(m_lockFd);
    errno = savedErrno;
    return runtime == Lock::Held ? Place::Runtime : failed(m_folders.runtime, kSocketLockName);
}

bool SingleInstance::becomePrimary() {
    // What a program that ended without removing it recorded: it leads nowhere.
    ::unlinkat(m_documentFolderFd, kAddressName, 0);
    if (!listen() || !recordAddress()) return false;
    m_relisten = new QTimer(this);
    connect(m_relisten, &QTimer::timeout, this, &SingleInstance::keepListening);
    m_relisten->start(m_limits.relistenMs);
    return true;
}

// Written under another name and renamed: a later start reads the whole path or none.
bool SingleInstance::recordAddress() {
    const QByteArray path = QFile::encodeName(socketPath());
    const int fd = ::openat(m_documentFolderFd, kAddressWritten,
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool recorded = fd >= 0 && ::write(fd, path.constData(), path.size()) == path.size();
    if (fd >= 0 && ::close(fd) != 0) recorded = false;
    if (recorded && ::renameat(m_documentFolderFd, kAddressWritten, m_documentFolderFd, kAddressName) == 0)
        return true;
    m_error = QStringLiteral("The program cannot record where it listens in \"%1\": %2.")
                  .arg(addressPath(), systemError());
    ::unlinkat(m_documentFolderFd, kAddressWritten, 0);
    return false;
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

// The running program may be busy, starting to listen, at its connection limit, or quitting: a start
// tries again until its deadline, and looks at the locks again after each try, the last one included.
SingleInstance::Role SingleInstance::handOver(const QStringList& files, Place place) {
    const QByteArray message = handOverMessage(files);
    if (message.size() - kLengthBytes > m_limits.messageBytes) {
        m_error = QStringLiteral("The %1 files named are too many to hand to the running program at once.")
                      .arg(files.size());
        return Role::Failed;
    }
    const QDeadlineTimer deadline(m_limits.handOverMs);
    QString why;
    for (;;) {
        QString attempt;
        const Try result = tryHandOver(message, place, deadline, attempt);
        if (result == Try::Taken) return Role::HandedOver;
        if (result == Try::PlaceFree) break;
        if (place == Place::Failed) return Role::Failed;
        // A try that the deadline cut short tells less than the one before it.
        if (why.isEmpty() || !deadline.hasExpired()) why = attempt;
        if (!deadline.hasExpired()) QThread::msleep(std::min(kRetryMs, remainingMs(deadline)));
        place = takePlace();
        if (place == Place::Ours) break;
        if (place == Place::Failed) return Role::Failed;
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("The running program did not take the files to open: %1.").arg(why);
            return Role::Failed;
        }
    }
    // The running program quit before it took the files: this start runs the program and opens them.
    return becomePrimary() ? Role::Primary : Role::Failed;
}

// One try: connected, the message sent and the answer read. Taken; not taken with the reason in `why`;
// or the place was found free (this start holds it now) while the try waited.
SingleInstance::Try SingleInstance::tryHandOver(const QByteArray& message, Place& place,
                                                const QDeadlineTimer& deadline, QString& why) {
    QString path;
    SocketReach reach;
    if (place == Place::Document) path = readAddress(m_documentFolderFd, addressPath(), why);
    if (place == Place::Runtime) path = socketPath();
    if (path.isEmpty() || !reachSocket(path, reach, why)) return Try::NotTaken;
    QLocalSocket socket;
    socket.connectToServer(reach.address);
    bool connected = false;
    QByteArray answer;
    Wait wait =
        waitInSteps(socket, place, deadline, [&](int ms) { return connected = socket.waitForConnected(ms); });
    if (wait == Wait::Done) {
        socket.write(message);
        wait = waitInSteps(socket, place, deadline, [&](int ms) {
            return socket.bytesToWrite() == 0 ||
                   (socket.waitForBytesWritten(ms) && socket.bytesToWrite() == 0);
        });
    }
    if (wait == Wait::Done) {
        wait = waitInSteps(socket, place, deadline, [&](int ms) {
            if (socket.bytesAvailable() == 0) socket.waitForReadyRead(ms);
            answer += socket.read(kTakenBytes - answer.size());
            return answer.size() >= kTakenBytes;
        });
    }
    if (socket.isOpen()) answer += socket.read(kTakenBytes - answer.size()); // what came with the close
    socket.abort();
    if (answer == kTaken) return Try::Taken;
    if (wait == Wait::PlaceFree) return Try::PlaceFree;
    const QString seconds = QString::number(m_limits.handOverMs / 1000.0);
    if (wait == Wait::Expired && !connected)
        why = QStringLiteral("it did not accept the connection within %1 s (through \"%2\")")
                  .arg(seconds, path);
    else if (wait == Wait::Expired)
        why = QStringLiteral("it did not answer within %1 s (through \"%2\")").arg(seconds, path);
    else if (connected)
        why = QStringLiteral("it closed the connection unanswered (through \"%1\")").arg(path);
    else
        why = QStringLiteral("it no longer listens on \"%1\"").arg(path);
    return Try::NotTaken;
}

// Runs `step` (a wait of at most the given milliseconds, true once what it waits for came) until it is
// done, the socket closes or the deadline passes; between steps the place is looked at again, so that a
// running program that quit without answering leaves its place to this start.
SingleInstance::Wait SingleInstance::waitInSteps(QLocalSocket& socket, Place& place,
                                                 const QDeadlineTimer& deadline,
                                                 const std::function<bool(int)>& step) {
    for (;;) {
        if (step(std::min(kRetryMs, remainingMs(deadline)))) return Wait::Done;
        if (socket.state() == QLocalSocket::UnconnectedState) return Wait::Closed;
        if (deadline.hasExpired()) return Wait::Expired;
        place = takePlace();
        if (place == Place::Ours) return Wait::PlaceFree;
        if (place == Place::Failed) return Wait::Closed;
    }
}

void SingleInstance::readHandOver() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_open >= m_limits.connections) {
            socket->abort();
            socket->deleteLater();
            emit connectionEnded(false);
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
        qsizetype beyond = 0;
        bool taken =
            whole && (!m_taking || m_taking()) &&
            parseList(QByteArrayView(connection->bytes).sliced(kLengthBytes), m_limits.paths, files, beyond);
        // Taken only when the answer reaches a sender that still waits for it: one that gave up (its
        // deadline passed while this program was busy) has told its user that the files were not taken.
        if (taken)
            taken = socket->write(kTaken, kTakenBytes) == kTakenBytes && socket->flush() &&
                    socket->bytesToWrite() == 0;
        socket->abort(); // emits disconnected again, which finds the connection ended
        socket->deleteLater();
        // Also without files: a second start without any raises the window.
        if (taken && m_receiver) m_receiver(files, beyond);
        emit connectionEnded(taken);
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
