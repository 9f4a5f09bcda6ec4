#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// A folder that the calling thread may not list while this object lives, also when the tests run
// as root: the folder's permission bits are cleared and the thread's effective capabilities that
// would override them are dropped (they stay permitted, so they are taken back at the end).
class UnreadableFolder
{
public:
    explicit UnreadableFolder(const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, {});
        m_dropped = dropOverride(m_saved);
    }

    ~UnreadableFolder()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    UnreadableFolder(const UnreadableFolder&) = delete;
    UnreadableFolder& operator=(const UnreadableFolder&) = delete;

    const QString& path() const { return m_path; }

    // Called while the process has no other thread, keeps such folders closed to every thread it
    // starts later (they inherit the capabilities of the thread that starts them): folder models
    // and the thread pool read folders on threads of their own. The files of the process's own
    // user stay open to it.
    static void closeToAllThreads()
    {
        __user_cap_data_struct saved[2] = {};
        dropOverride(saved);
    }

private:
    // Drops the calling thread's overrides and fills `saved` with its capabilities before.
    static bool dropOverride(__user_cap_data_struct (&saved)[2])
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, saved) != 0)
            return false;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        return syscall(SYS_capset, &header, reduced) == 0;
    }

    QString m_path;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};
