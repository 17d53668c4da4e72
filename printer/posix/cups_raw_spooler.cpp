// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups_raw_spooler.h"

#include "cups_queue.h"

#include <utility>

namespace korvel::printer {
namespace {

// Create-Job for a queue already looked up. cupsCreateJob would look the queue up again and
// fetch its whole description first: two more round trips to cupsd before every receipt. On
// failure cupsLastError holds the spooler's status, as with cupsCreateJob.
int createJob(const std::string& queue, const std::string& title)
{
    const std::string resource = "/printers/" + queue;
    ipp_t* request = NewSchedulerRequest(IPP_OP_CREATE_JOB, "printer-uri", resource);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, resource.c_str());
    int jobId = 0;
    if (response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) {
            jobId = ippGetInteger(id, 0);
        }
    }
    ippDelete(response);
    return jobId;
}

} // namespace

CupsRawSpooler::CupsRawSpooler(std::string requestedName, std::string resolvedQueue)
    : requestedName_(std::move(requestedName))
    , resolvedQueue_(std::move(resolvedQueue))
{
}

CupsRawSpooler::~CupsRawSpooler()
{
    close();
}

void CupsRawSpooler::takeCupsError()
{
    const CupsError e = LastCupsError();
    lastError_ = e.number;
    lastErrorText_ = e.text;
}

bool CupsRawSpooler::open(const std::string& printerName)
{
    if (!resolvedQueue_.empty() && printerName == requestedName_) {
        printerName_ = resolvedQueue_;
        return true;
    }
    CupsError error;
    cups_dest_t* dest = OpenCupsQueue(printerName, error);
    if (dest == nullptr) {
        lastError_ = error.number;
        lastErrorText_ = error.text;
        return false;
    }
    printerName_ = dest->name;
    cupsFreeDests(1, dest);
    return true;
}

bool CupsRawSpooler::startDoc(const std::string& docName)
{
    jobId_ = createJob(printerName_, docName);
    if (jobId_ == 0) {
        takeCupsError();
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printerName_.c_str(), jobId_, docName.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        takeCupsError();
        // A job without its document would sit in the queue for ever.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printerName_.c_str(), jobId_, 0);
        jobId_ = 0;
        return false;
    }
    documentOpen_ = true;
    return true;
}

bool CupsRawSpooler::write(const std::uint8_t* data, std::size_t size, std::size_t& written)
{
    written = 0;
    if (!documentOpen_) {
        return false;
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data), size) != HTTP_STATUS_CONTINUE) {
        takeCupsError();
        return false;
    }
    written = size;
    return true;
}

bool CupsRawSpooler::endDoc()
{
    bool accepted = true;
    if (documentOpen_) {
        documentOpen_ = false;
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printerName_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            // The spooler refused the document ("Unable to add document to print job"): the job
            // has nothing to print and would wait, held, in front of every later receipt.
            takeCupsError();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, printerName_.c_str(), jobId_, 0);
            accepted = false;
        } else {
            handedOverJob_ = jobId_;
        }
    }
    jobId_ = 0;
    return accepted;
}

void CupsRawSpooler::close()
{
    endDoc();
    printerName_.clear();
}

} // namespace korvel::printer
