/*
 * Watches one folder by polling and reports when it appears, vanishes, changes readability or is
 * replaced by another folder at the same path. The timer's looks run on a worker thread, those of
 * check() on the calling thread; apply() compares an accepted result with the last one and emits.
 * Looks are numbered as they start, so an older result cannot override a newer one.
 */
#include "RootFolderWatch.h"

#include "SceneController.h"

#include <QDebug>
#include <QFile>
#include <QtConcurrent>

#include <sys/stat.h>

RootFolderWatch::RootFolderWatch(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &RootFolderWatch::lookInBackground);
    connect(&m_pending, &QFutureWatcher<Look>::finished, this,
            [this] { apply(m_pendingNumber, m_pending.result()); });
}

void RootFolderWatch::setFolder(const QUrl& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    // The remembered state belongs to the previous folder, so the next result must not be logged
    // or count as a replacement.
    m_firstLook = true;
    check();
    if (m_path.isEmpty())
        m_timer.stop();
    else
        m_timer.start();
    Q_EMIT folderChanged();
}

void RootFolderWatch::setInterval(int milliseconds)
{
    if (milliseconds == m_timer.interval())
        return;
    m_timer.setInterval(milliseconds);
    Q_EMIT intervalChanged();
}

void RootFolderWatch::check()
{
    apply(++m_looksStarted, look(m_path));
}

RootFolderWatch::Look RootFolderWatch::look(const QString& path)
{
    Look seen;
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !S_ISDIR(status.st_mode))
        return seen;
    seen.found = true;
    seen.readable = SceneController::canListFolder(path);
    seen.device = status.st_dev;
    seen.inode = status.st_ino;
    return seen;
}

void RootFolderWatch::lookInBackground()
{
    // The last look still waits, for a share that does not answer: one blocked thread is enough.
    if (m_pending.isRunning())
        return;
    m_pendingNumber = ++m_looksStarted;
    // The path is copied and the worker uses no field, so setFolder() may change m_path meanwhile.
    m_pending.setFuture(QtConcurrent::run([path = m_path] { return look(path); }));
}

void RootFolderWatch::apply(int number, const Look& seen)
{
    // If look 4 is still waiting when check() applies look 5, the late 4 is dropped here.
    if (number < m_appliedNumber)
        return;
    m_appliedNumber = number;
    const Look before = m_seen;
    const bool first = m_firstLook;
    m_seen = seen;
    m_firstLook = false;
    if (before.found == seen.found && before.readable == seen.readable) {
        // Same state but another device or inode: a different folder has taken the path between
        // two looks, for example after deleting and recreating it.
        if (!first && seen.readable && (before.device != seen.device || before.inode != seen.inode))
            Q_EMIT replaced();
        return;
    }
    if (!first) {
        if (!seen.found)
            qWarning() << "The root folder" << m_path << "does not exist";
        else if (!seen.readable)
            qWarning() << "The root folder" << m_path << "cannot be read";
        else
            qInfo() << "The root folder" << m_path << "is listed again";
    }
    Q_EMIT stateChanged();
}
