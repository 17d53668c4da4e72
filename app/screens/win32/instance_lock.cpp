// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/instance_lock.h"

#include "app/base/log.h"

#include <windows.h>

namespace korvel {
namespace {

// A named mutex in the session's namespace: Windows closes it with the process.
class MutexLock : public InstanceLock {
public:
    // Takes ownership of the handle. A null handle is allowed and means no lock is held.
    explicit MutexLock(HANDLE mutex)
        : mutex_(mutex)
    {
    }
    // A null handle, from a failed CreateMutexW, is not closed.
    ~MutexLock() override
    {
        if (mutex_) {
            ::CloseHandle(mutex_);
        }
    }

private:
    HANDLE mutex_;
};

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& key)
{
    // The "Local\\" prefix puts the name in the current session's namespace, so instances in other
    // sessions do not collide.
    const QString name = QStringLiteral("Local\\") + key;
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
    if (!mutex) {
        logLine(QStringLiteral("[Window] Single-instance lock unavailable (err=%1)").arg(::GetLastError()));
        // If the mutex cannot be created, this returns a lock that holds nothing instead of null,
        // so the program still starts rather than acting as if another instance were running.
        return std::make_unique<MutexLock>(nullptr);
    }
    // When the name exists, CreateMutexW still returns a handle, to the existing mutex. It is
    // closed here, and null tells the caller another instance holds the lock. GetLastError must be
    // read right after the call.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return nullptr;
    }
    // The handle keeps the named mutex alive until the lock is destroyed.
    return std::make_unique<MutexLock>(mutex);
}

} // namespace korvel
