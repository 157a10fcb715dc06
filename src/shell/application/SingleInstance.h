// One running program per user. The first start holds a lock file in the user's private runtime folder
// for its whole life and listens on a local socket beside it; a later start finds the lock taken, hands
// the files named on its command line to the running program over the socket and exits. So one live
// document (whose path is fixed) and one temporary folder are never shared by two programs.
//
// Ownership: the lock and the server live with the object. Thread: main only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

namespace shell {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        Primary,    // this start runs the program; files handed over later reach the receiver
        HandedOver, // another start runs; the files were handed to it
        Failed,     // neither: no private folder, or the running start did not answer
    };

    // `folder` holds the lock and the socket: the user's private runtime folder.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the program's place, or hands `files` (absolute paths) to the start that holds it.
    Role claim(const QStringList& files);

    // Called with each path that a later start hands over (Primary only).
    void setReceiver(std::function<void(const QString& path)> receiver) { m_receiver = std::move(receiver); }

    // Why claim() failed.
    const QString& error() const { return m_error; }
    QString socketPath() const;

private:
    bool takeLock();
    bool handOver(const QStringList& files);
    bool listen();
    void readHandOver();

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    std::function<void(const QString&)> m_receiver;
    QString m_error;
};

} // namespace shell
