// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace korvel {

// One GET of the update archive, written to the target file chunk by chunk as it arrives;
// the body is never held whole in memory. The file is created new: a file or link already at
// the target fails the download and is left as it is. finished() is emitted exactly once;
// afterwards the file it created exists only when the outcome is `completed`.
class ArchiveDownload : public QObject {
    Q_OBJECT
public:
    enum class Outcome { running, completed, cancelled, failed };

    // Far above any archive of the program: a server that announces more, or sends more without
    // announcing a length, is not filling the disk.
    static constexpr qint64 kMaxBytes = 512LL * 1024 * 1024;

    ArchiveDownload(QNetworkAccessManager* network, QUrl url, QString targetPath, std::chrono::milliseconds replyWait,
                    QObject* parent = nullptr);
    ~ArchiveDownload() override;

    // An archive over `bytes` (kMaxBytes unless set) fails the download.
    void setMaxBytes(qint64 bytes) { maxBytes_ = bytes; }
    void start();
    // Stops at once: the reply is aborted and the partial file removed.
    void cancel();

    Outcome outcome() const { return outcome_; }
    // The failure's text form ("Exception: Server returned HTTP 404").
    const QString& errorText() const { return errorText_; }
    // Lower-case hex of what was written.
    QString sha256() const { return QString::fromLatin1(hash_.result().toHex()); }
    // The fraction received, or none while the total size is unknown.
    std::optional<double> progress() const { return progress_; }
    qint64 received() const { return received_; }

    // Whether a URL may carry an update: HTTPS, or plain HTTP to a loopback host only.
    static bool isTrustedUrl(const QUrl& url);

Q_SIGNALS:
    void progressChanged();
    void finished();

private:
    void onReadyRead_();
    void onFinished_();
    bool beginBody_();
    void fail_(const QString& text);
    void finish_(Outcome outcome);

    QNetworkAccessManager* network_;
    QUrl url_;
    QFile file_;
    std::chrono::milliseconds replyWait_;
    qint64 maxBytes_ = kMaxBytes;
    QPointer<QNetworkReply> reply_;
    QTimer waitTimer_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    Outcome outcome_ = Outcome::running;
    QString errorText_;
    std::optional<double> progress_;
    qint64 total_ = 0;
    qint64 received_ = 0;
    bool bodyStarted_ = false;
    // Whether the file is this download's own, to remove when it fails.
    bool created_ = false;
};

} // namespace korvel
