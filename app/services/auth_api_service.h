// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/login_result.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace korvel {

// Signs the vendor in to the billing backend and out again. The password is used for the one
// request and is neither kept nor logged; nothing here logs at all.
class AuthApiService {
public:
    static constexpr std::chrono::milliseconds defaultLoginDeadline{15000};
    static constexpr std::chrono::milliseconds defaultLogoutDeadline{10000};

    explicit AuthApiService(QString baseUrl, std::chrono::milliseconds loginDeadline = defaultLoginDeadline,
                            std::chrono::milliseconds logoutDeadline = defaultLogoutDeadline,
                            QNetworkAccessManager* network = nullptr);
    ~AuthApiService();

    AuthApiService(const AuthApiService&) = delete;
    AuthApiService& operator=(const AuthApiService&) = delete;

    // Throws on any failure; the error's text is what the settings screen shows.
    QCoro::Task<LoginResult> login(QString identifier, QString password);
    // Never throws: the caller forgets the token whatever the backend said.
    QCoro::Task<void> logout(QString token);

private:
    QString baseUrl_;
    std::chrono::milliseconds loginDeadline_;
    std::chrono::milliseconds logoutDeadline_;
    QNetworkAccessManager* network_;
};

} // namespace korvel
