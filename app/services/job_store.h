// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class QFile;

namespace korvel {

// The last jobs of the service, newest first, kept across restarts in a small file of JSON
// lines beside the settings. Every change of a job is appended as one line, so a crash or a
// kill -9 can at worst tear the last line, which the next load leaves out; the file is
// rewritten whole (to a new file renamed over the old) at load and whenever it has grown to a
// few times what it holds. A job that was still running when the service stopped is loaded
// as failed with interruptedMessage(): never lost, never printed again on its own.
//
// Lives on the main loop like the rest of the service; screens observe it through the signals.
class JobStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxJobs = 200;
    static constexpr std::chrono::hours kIdempotencyWindow{24};

    // korvel-print-jobs.jsonl in the folder of the settings file.
    static QString defaultFilePath();
    static QString interruptedMessage();

    // An empty path keeps the jobs in memory only.
    explicit JobStore(QString filePath = {}, QObject* parent = nullptr);
    ~JobStore() override;

    const QString& filePath() const { return filePath_; }

    // Reads the file and rewrites it clean. A missing file is an empty list; lines that cannot
    // be read are left out and logged. Never throws.
    void load();

    // Newest first, at most kMaxJobs.
    const std::deque<PrintJobPtr>& jobs() const { return jobs_; }
    std::vector<PrintJobPtr> newest(int limit) const;
    PrintJobPtr find(const QString& id) const;
    // The job a page sent with this key within kIdempotencyWindow, if it is still kept.
    PrintJobPtr findByIdempotencyKey(const QString& key) const;

    // A job is new or has changed: a new one goes first (the oldest beyond kMaxJobs goes), its
    // updatedAt becomes now, the change is written and announced.
    void record(const PrintJobPtr& job);
    // Ends a job that has not ended: failed with interruptedMessage(), recorded.
    void interrupt(const PrintJobPtr& job);

Q_SIGNALS:
    // After every record(), with the job that changed.
    void jobChanged(const korvel::PrintJobPtr& job);
    // After every change of the list, load() included.
    void changed();

private:
    void append_(const PrintJob& job);
    void rewrite_();
    bool openForAppend_();

    QString filePath_;
    std::deque<PrintJobPtr> jobs_;
    std::unique_ptr<QFile> file_;
    int linesInFile_ = 0;
    bool writeFailed_ = false;
};

} // namespace korvel

Q_DECLARE_METATYPE(korvel::PrintJobPtr)
