// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/job_store.h"

#include "app/base/json_read.h"
#include "app/base/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <unordered_map>

namespace korvel {
namespace {

const QString kTag = QStringLiteral("[JobStore] ");

// Past this many lines the file is rewritten with one line per kept job.
constexpr int kRewriteAtLines = 4 * JobStore::kMaxJobs;
constexpr std::size_t kKept = JobStore::kMaxJobs;

QByteArray lineOf(const PrintJob& job)
{
    QByteArray line = QByteArray::fromStdString(job.toStoredJson().dump());
    line.append('\n');
    return line;
}

} // namespace

// Only the folder of the settings file is taken from QSettings; the settings file itself is not
// read here.
QString JobStore::defaultFilePath()
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                             QCoreApplication::applicationName());
    return QFileInfo(settings.fileName()).absolutePath() + QStringLiteral("/korvel-print-jobs.jsonl");
}

QString JobStore::interruptedMessage()
{
    return QStringLiteral("Interrupted: the service stopped before the job finished");
}

JobStore::JobStore(QString filePath, QObject* parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
{
    // Registered so PrintJobPtr can travel in the jobChanged signal across queued connections.
    qRegisterMetaType<PrintJobPtr>();
}

JobStore::~JobStore() = default;

void JobStore::load()
{
    // With no path the list stays as it was and changed() is not emitted.
    if (filePath_.isEmpty()) {
        return;
    }
    QFile file(filePath_);
    // A missing file is not opened; the loop below then reads nothing and the rewrite leaves an
    // empty file.
    if (file.exists() && !file.open(QIODevice::ReadOnly)) {
        logLine(kTag + QStringLiteral("Cannot read %1: %2").arg(filePath_, file.errorString()));
        // Left alone: a later write would replace jobs that may still be readable.
        writeFailed_ = true;
        return;
    }
    // Later lines of a job replace earlier ones; the order of first appearance is the order
    // the jobs were made in.
    std::vector<PrintJobPtr> oldestFirst;
    std::unordered_map<QString, std::size_t> position;
    int unreadable = 0;
    while (file.isOpen() && !file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        // A file on disk is outside input like any other: it may have been damaged or edited.
        Json stored;
        try {
            stored = parseJson(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        } catch (const Json::exception&) {
            ++unreadable;
            continue;
        }
        std::optional<PrintJob> job = PrintJob::fromStoredJson(stored);
        if (!job) {
            ++unreadable;
            continue;
        }
        auto shared = std::make_shared<PrintJob>(std::move(*job));
        // position maps a job id to its slot in oldestFirst, so a later line replaces the job in
        // place; lines A1, B1, A2 give [A2, B1].
        const auto [it, added] = position.try_emplace(shared->id, oldestFirst.size());
        if (added) {
            oldestFirst.push_back(std::move(shared));
        } else {
            oldestFirst[it->second] = std::move(shared);
        }
    }
    file.close();
    if (unreadable > 0) {
        logLine(kTag + QStringLiteral("Left out %1 unreadable line(s) of %2").arg(unreadable).arg(filePath_));
    }

    jobs_.clear();
    // Walked from the back, so jobs_ ends newest first; of 250 stored jobs only the 200 made last
    // are kept.
    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend() && jobs_.size() < kKept; ++it) {
        jobs_.push_back(*it);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const PrintJobPtr& job : jobs_) {
        bool ok = false;
        const qint64 id = job->id.toLongLong(&ok);
        if (ok) {
            reserveJobIdsThrough(id);
        }
        // Marked here without record(); the rewrite below writes the new state.
        if (!job->isFinished()) {
            job->status = PrintJobStatus::failed;
            job->error = interruptedMessage();
            job->updatedAt = now;
        }
    }
    // Compacts the file to one line per kept job and resets linesInFile_.
    rewrite_();
    Q_EMIT changed();
}

std::vector<PrintJobPtr> JobStore::newest(int limit) const
{
    // A negative limit counts as zero and gives an empty vector.
    const std::size_t count = std::min(jobs_.size(), static_cast<std::size_t>(std::max(limit, 0)));
    return std::vector<PrintJobPtr>(jobs_.begin(), jobs_.begin() + static_cast<std::ptrdiff_t>(count));
}

PrintJobPtr JobStore::find(const QString& id) const
{
    for (const PrintJobPtr& job : jobs_) {
        if (job->id == id) {
            return job;
        }
    }
    return nullptr;
}

PrintJobPtr JobStore::findByIdempotencyKey(const QString& key) const
{
    const QDateTime since = QDateTime::currentDateTime().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(kIdempotencyWindow).count());
    for (const PrintJobPtr& job : jobs_) {
        // jobs_ runs newest first, so the search stops at the first job requested before the
        // window; jobs behind it are not looked at.
        if (job->requestedAt < since) {
            break;
        }
        if (job->idempotencyKey && *job->idempotencyKey == key) {
            return job;
        }
    }
    return nullptr;
}

void JobStore::record(const PrintJobPtr& job)
{
    if (!job) {
        return;
    }
    job->updatedAt = QDateTime::currentDateTime();
    // Compared by pointer: the same object recorded again keeps its place, and only a pointer not
    // yet held goes to the front.
    const bool known = std::find(jobs_.begin(), jobs_.end(), job) != jobs_.end();
    if (!known) {
        jobs_.push_front(job);
        // A job dropped here keeps its lines in the file until the next rewrite; load() keeps only
        // kMaxJobs anyway.
        while (jobs_.size() > kKept) {
            jobs_.pop_back();
        }
    }
    // Known jobs are appended too: each change adds a line, and load() keeps the last one per id.
    append_(*job);
    Q_EMIT jobChanged(job);
    Q_EMIT changed();
}

void JobStore::interrupt(const PrintJobPtr& job)
{
    if (!job || job->isFinished()) {
        return;
    }
    job->status = PrintJobStatus::failed;
    job->error = interruptedMessage();
    record(job);
}

bool JobStore::openForAppend_()
{
    // The file is opened on the first append and kept open for later ones.
    if (file_ && file_->isOpen()) {
        return true;
    }
    if (filePath_.isEmpty() || writeFailed_) {
        return false;
    }
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    file_ = std::make_unique<QFile>(filePath_);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Append)) {
        logLine(
            kTag +
            QStringLiteral("Cannot write %1: %2; jobs are kept in memory only").arg(filePath_, file_->errorString()));
        writeFailed_ = true;
        file_.reset();
        return false;
    }
    return true;
}

void JobStore::append_(const PrintJob& job)
{
    // At 800 lines a rewrite takes the place of the append; jobs_ already holds this change, so it
    // is written.
    if (linesInFile_ >= kRewriteAtLines) {
        rewrite_();
        return;
    }
    if (!openForAppend_()) {
        return;
    }
    // One write per line, passed to the system at once: a process killed after it has the
    // whole line, one killed during it a torn last line that load() leaves out.
    file_->write(lineOf(job));
    // flush() hands Qt's buffer to the system, so the line is written even if the process is then
    // killed.
    file_->flush();
    ++linesInFile_;
}

void JobStore::rewrite_()
{
    if (filePath_.isEmpty() || writeFailed_) {
        return;
    }
    // Closed first, so the next append opens the new file rather than a handle to the replaced
    // one.
    if (file_) {
        file_->close();
        file_.reset();
    }
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    // Written beside and renamed over the old file, so there is always one whole file.
    QSaveFile out(filePath_);
    // On failure the old file stays and linesInFile_ keeps its count.
    if (!out.open(QIODevice::WriteOnly)) {
        logLine(kTag + QStringLiteral("Cannot write %1: %2").arg(filePath_, out.errorString()));
        return;
    }
    // Written oldest first, so load() sees the jobs in the order they were made.
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
        out.write(lineOf(**it));
    }
    if (!out.commit()) {
        logLine(kTag + QStringLiteral("Cannot write %1: %2").arg(filePath_, out.errorString()));
        return;
    }
    linesInFile_ = static_cast<int>(jobs_.size());
}

} // namespace korvel
