// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>

namespace korvel {

// One secret in the user's desktop keyring.
class Keyring {
public:
    enum class Status {
        ok,
        notFound,
        // No keyring, a locked one, a dismissed prompt, a refused write, no answer in time.
        unavailable,
    };
    struct Result {
        Status status = Status::unavailable;
        QString secret; // what a read found
        QString error;  // why it was unavailable
    };

    virtual ~Keyring() = default;
    virtual QCoro::Task<Result> write(QString secret) = 0;
    virtual QCoro::Task<Result> read() = 0;
    virtual QCoro::Task<Result> remove() = 0;
};

} // namespace korvel
