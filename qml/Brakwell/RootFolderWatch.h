#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Follows whether the media root is there and may be listed while the program runs: a drive
// unplugged, a share gone, a folder renamed, made later or put back. Qt's folder model stops
// following a folder that is removed, never notices one that appears, and sees nothing change on
// a share; an inotify watch on the parent has the same blind spots. So the root is looked at
// about once a second, one stat() and one opendir(), on a pool thread: a share that no longer
// answers can block both for long, and the GUI thread renders video.
class RootFolderWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(bool found READ found NOTIFY stateChanged)
    Q_PROPERTY(bool readable READ readable NOTIFY stateChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)

public:
    // What one look at the folder saw. Device and inode tell the folder from another one put in
    // its place, or from a drive mounted over it.
    struct Look
    {
        bool found = false;
        bool readable = false;
        quint64 device = 0;
        quint64 inode = 0;
    };

    explicit RootFolderWatch(QObject* parent = nullptr);

    QUrl folder() const { return m_folder; }
    bool found() const { return m_seen.found; }
    bool readable() const { return m_seen.readable; }
    int interval() const { return m_timer.interval(); }

    void setFolder(const QUrl& folder);
    void setInterval(int milliseconds);

    // Looks at the folder now, on the calling thread.
    Q_INVOKABLE void check();

    static Look look(const QString& path);

Q_SIGNALS:
    void folderChanged();
    void stateChanged();
    void intervalChanged();
    // Another folder than before stands under the path, and may be listed: its listing must be
    // read anew.
    void replaced();

private:
    void lookInBackground();
    void apply(int number, const Look& seen);

    QUrl m_folder;
    QString m_path;
    Look m_seen;
    // The folder's first look only sets the state: what it finds was logged by whoever set it.
    bool m_firstLook = true;
    QTimer m_timer;
    QFutureWatcher<Look> m_pending;
    // Looks are numbered so that one that finishes late never overrides a newer one.
    int m_looksStarted = 0;
    int m_pendingNumber = 0;
    int m_appliedNumber = 0;
};
