// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/archive_download.h"

#include "app/base/app_exception.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace korvel {
namespace {

// Bounds what Qt buffers ahead of us while the disk is slower than the network.
constexpr qint64 kReadBufferSize = 256 * 1024;
// How much is taken from the reply per read; each chunk is written to the file and hashed as it
// comes.
constexpr qint64 kChunkSize = 64 * 1024;

// The text form of an AppException, so every failure reads the same way as other application
// errors.
QString exceptionText(const QString& message)
{
    return AppException(message).text();
}

QString tooLargeText(qint64 maxBytes)
{
    return exceptionText(QStringLiteral("The update is larger than %1 MB").arg(maxBytes / (1024 * 1024)));
}

// The status attribute is invalid for non-HTTP replies and before headers arrive; zero is treated
// the same way. In those cases the 200 check is skipped.
bool isHttpStatus(const QVariant& status)
{
    return status.isValid() && status.toInt() > 0;
}

} // namespace

// network_ is not owned and must outlive every reply that start() creates.
ArchiveDownload::ArchiveDownload(QNetworkAccessManager* network, QUrl url, QString targetPath,
                                 std::chrono::milliseconds replyWait, QObject* parent)
    : QObject(parent)
    , network_(network)
    , url_(std::move(url))
    , file_(std::move(targetPath))
    , replyWait_(replyWait)
{
    waitTimer_.setSingleShot(true);
    // Fires only if nothing arrives within replyWait_. The wait is shown in seconds, e.g. 15000 ms
    // as "15 s" and 1500 ms as "1.5 s".
    connect(&waitTimer_, &QTimer::timeout, this, [this] {
        fail_(exceptionText(
            QStringLiteral("Timed out after %1 s waiting for %2")
                .arg(QString::number(static_cast<double>(replyWait_.count()) / 1000.0), url_.toString())));
    });
}

// The reply is disconnected before it is aborted, so the signals the abort raises never reach an
// object being destroyed. A download still running removes the file it created.
ArchiveDownload::~ArchiveDownload()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (outcome_ == Outcome::running && created_) {
        file_.close();
        file_.remove();
    }
}

bool ArchiveDownload::isTrustedUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") {
        return true;
    }
    if (scheme != u"http") {
        return false;
    }
    const QString host = url.host().toLower();
    const QHostAddress address(host);
    return host == u"localhost" || (!address.isNull() && address.isLoopback());
}

void ArchiveDownload::start()
{
    QNetworkRequest request(url_);
    // Every hop of a redirect must be as trustworthy as the first URL.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    reply->setReadBufferSize(kReadBufferSize);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (isTrustedUrl(target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        // fail_ aborts and deletes the reply, so the redirect is never followed.
        fail_(exceptionText(QStringLiteral("Refusing to follow a redirect to %1").arg(target.toString())));
    });
    // The timer only covers the wait for the first response. Once headers arrive, a slow body can
    // no longer time out.
    connect(reply, &QNetworkReply::metaDataChanged, &waitTimer_, &QTimer::stop);
    connect(reply, &QNetworkReply::readyRead, this, &ArchiveDownload::onReadyRead_);
    connect(reply, &QNetworkReply::finished, this, &ArchiveDownload::onFinished_);
    // Started only after every connection is made, so no early signal is missed.
    waitTimer_.start(replyWait_);
}

// A call after the end does nothing. A cancel still emits finished, through the queued call in
// finish_.
void ArchiveDownload::cancel()
{
    if (outcome_ != Outcome::running) {
        return;
    }
    finish_(Outcome::cancelled);
}

// Runs its checks once, at the first data or at finish. Only status 200 passes, e.g. 206 or 302
// fail. A reply with no status, such as a file URL, goes on.
bool ArchiveDownload::beginBody_()
{
    if (bodyStarted_) {
        return true;
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isHttpStatus(status) && status.toInt() != 200) {
        fail_(exceptionText(QStringLiteral("Server returned HTTP %1").arg(status.toInt())));
        return false;
    }
    bodyStarted_ = true;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // With no Content-Length, total_ is 0: progress stays unknown, and the cap is enforced only on
    // the bytes actually received.
    total_ = length.isValid() ? length.toLongLong() : 0;
    received_ = 0;
    // An announced 600 MiB against the default 512 MiB fails here, before any file is created.
    if (total_ > maxBytes_) {
        fail_(tooLargeText(maxBytes_));
        return false;
    }
    // NewOnly: a file made here and now, never one that is there already nor the target of a
    // link someone put in its place.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail_(exceptionText(QStringLiteral("Cannot write %1: %2").arg(file_.fileName(), file_.errorString())));
        return false;
    }
    // created_ is set only after a successful NewOnly open, so a failure never removes a file that
    // was already at the target.
    created_ = true;
    return true;
}

void ArchiveDownload::onReadyRead_()
{
    // Any data ends the wait for a response; the timer is not restarted afterwards.
    waitTimer_.stop();
    if (outcome_ != Outcome::running || !reply_ || !beginBody_()) {
        return;
    }
    // The reply_ check matters because QPointer becomes null if the reply is deleted while this
    // loop runs.
    while (outcome_ == Outcome::running && reply_ && reply_->bytesAvailable() > 0) {
        const QByteArray chunk = reply_->read(kChunkSize);
        if (chunk.isEmpty()) {
            break;
        }
        if (file_.write(chunk) != chunk.size()) {
            fail_(exceptionText(QStringLiteral("Cannot write %1: %2").arg(file_.fileName(), file_.errorString())));
            return;
        }
        // Bytes are hashed only after they are written, so sha256 covers exactly what the file
        // holds.
        hash_.addData(chunk);
        received_ += chunk.size();
        // The cap is checked after the write, so the file can pass it by up to one chunk before
        // finish_ removes it.
        if (received_ > maxBytes_) {
            fail_(tooLargeText(maxBytes_));
            return;
        }
        if (total_ > 0) {
            // E.g. 3 MiB received of 12 MiB gives 0.25. min keeps the value at 1 when the server
            // sends more than it announced.
            progress_ = std::min(1.0, static_cast<double>(received_) / static_cast<double>(total_));
            Q_EMIT progressChanged();
        }
    }
}

void ArchiveDownload::onFinished_()
{
    waitTimer_.stop();
    if (outcome_ != Outcome::running || !reply_) {
        return;
    }
    // The status is checked here too, for error replies whose body never raised readyRead.
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isHttpStatus(status) && status.toInt() != 200) {
        fail_(exceptionText(QStringLiteral("Server returned HTTP %1").arg(status.toInt())));
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        fail_(exceptionText(QStringLiteral("%1 (%2)").arg(reply_->errorString(), url_.toString())));
        return;
    }
    // Drains bytes that arrived without their own readyRead before finished.
    onReadyRead_();
    if (outcome_ != Outcome::running) {
        return;
    }
    // For an empty 200 body, this is the call that creates the file, so a completed download
    // always leaves one, possibly empty.
    if (!beginBody_()) {
        return;
    }
    // close() can fail to write what remains in the buffer; that failure shows only in error(),
    // which is checked next.
    if (!file_.flush()) {
        fail_(exceptionText(QStringLiteral("Cannot write %1: %2").arg(file_.fileName(), file_.errorString())));
        return;
    }
    file_.close();
    if (file_.error() != QFileDevice::NoError) {
        fail_(exceptionText(QStringLiteral("Cannot write %1: %2").arg(file_.fileName(), file_.errorString())));
        return;
    }
    finish_(Outcome::completed);
}

// The first failure wins: later calls return at once, and errorText keeps the first reason.
void ArchiveDownload::fail_(const QString& text)
{
    if (outcome_ != Outcome::running) {
        return;
    }
    errorText_ = text;
    finish_(Outcome::failed);
}

void ArchiveDownload::finish_(Outcome outcome)
{
    // The outcome is set first, so any fail_ or cancel reached during the teardown below returns
    // early.
    outcome_ = outcome;
    waitTimer_.stop();
    if (reply_) {
        QNetworkReply* reply = reply_;
        // reply_ is cleared before the disconnect and delete, so nothing handled later can reach
        // the reply through this object.
        reply_.clear();
        reply->disconnect(this);
        // A reply with an error status fails on its own (and complains when told twice); its
        // deletion below ends the transfer.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Only unfinished replies are aborted, and of those only ones with no status or status
        // 200.
        if (!reply->isFinished() && (!isHttpStatus(status) || status.toInt() == 200)) {
            reply->abort();
        }
        // The reply may be the sender of the signal being handled.
        reply->deleteLater();
    }
    // Cancelled and failed downloads both remove the file, but only when this download created it.
    if (outcome != Outcome::completed && created_) {
        file_.close();
        // A partial or refused archive is never left behind.
        file_.remove();
    }
    // Queued: whoever waits for the end may destroy this object at once, and the handler that
    // got here still has to return through it.
    QMetaObject::invokeMethod(this, &ArchiveDownload::finished, Qt::QueuedConnection);
}

} // namespace korvel
