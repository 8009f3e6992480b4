/*
 * A small IPP client for the tests, built on the CUPS library and talking to a print server on the
 * local machine. Each query opens its own connection, sends one request, copies what it needs out
 * of the response and closes again, so no connection is shared between threads. Sending a job
 * yields an id, which the state query and the waiting loop then take to follow that job to its
 * end. When no connection can be made, the functions return their default or empty result instead
 * of throwing.
 */
#include "print_client.h"

#include <thread>

#include <cups/cups.h>

namespace mtxapp::test {

namespace {

std::string uriOf(int port, const std::string &name) {
    return "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print/" + name;
}

http_t *connectTo(int port) {
    // IPv4 without encryption, blocking, giving up on the connection after 30000 ms.
    return httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
}

}  // namespace

// Sends the request and the document in separate steps, so it deletes the request itself; the
// queries below use cupsDoRequest, which frees the request for them.
SentJob printJob(int port, const std::string &name, const std::string &format, const std::vector<std::uint8_t> &document,
                 const std::vector<std::pair<std::string, std::string>> &options) {
    SentJob sent;
    http_t *http = connectTo(port);
    if (http == nullptr) return sent;
    const std::string uri = uriOf(port, name);
    ipp_t *request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "till");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
    // Each option goes into the job group as a keyword, whatever its name, so values of integer or
    // enum attributes can't be sent this way.
    for (const auto &[option, value] : options) {
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, option.c_str(), nullptr, value.c_str());
    }
    const std::string resource = "/ipp/print/" + name;
    // The variable length selects chunked transfer, so no total has to be worked out. The document
    // follows only once the server answers "continue"; otherwise the response fetched below tells
    // why the job was refused.
    if (cupsSendRequest(http, request, resource.c_str(), CUPS_LENGTH_VARIABLE) == HTTP_STATUS_CONTINUE) {
        cupsWriteRequestData(http, reinterpret_cast<const char *>(document.data()), document.size());
    }
    ipp_t *response = cupsGetResponse(http, resource.c_str());
    ippDelete(request);
    if (response != nullptr) {
        sent.status = ippGetStatusCode(response);
        if (ipp_attribute_t *id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) sent.jobId = ippGetInteger(id, 0);
    }
    // CUPS keeps the last error per thread, so this text belongs to this request even while other
    // threads are printing. It is read before later calls can replace it.
    sent.message = cupsLastErrorString();
    ippDelete(response);
    httpClose(http);
    return sent;
}

// A missing attribute leaves its field at the default, and the same goes for a missing response,
// in which ippFindAttribute finds nothing.
JobState jobState(int port, const std::string &name, int jobId) {
    JobState result;
    http_t *http = connectTo(port);
    if (http == nullptr) return result;
    const std::string uri = uriOf(port, name);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "till");
    ipp_t *response = cupsDoRequest(http, request, ("/ipp/print/" + name).c_str());
    if (ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        result.state = ippGetInteger(state, 0);
    }
    if (ipp_attribute_t *message = ippFindAttribute(response, "job-state-message", IPP_TAG_TEXT)) {
        result.message = ippGetString(message, 0, nullptr);
    }
    if (ipp_attribute_t *reasons = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) result.reasons.emplace_back(ippGetString(reasons, i, nullptr));
    }
    ippDelete(response);
    httpClose(http);
    return result;
}

std::vector<std::string> printerValues(int port, const std::string &name, const std::string &attribute) {
    std::vector<std::string> values;
    http_t *http = connectTo(port);
    if (http == nullptr) return values;
    const std::string uri = uriOf(port, name);
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, attribute.c_str());
    ipp_t *response = cupsDoRequest(http, request, ("/ipp/print/" + name).c_str());
    // The zero tag matches a value of any type, since the caller gives only the attribute's name.
    if (ipp_attribute_t *found = ippFindAttribute(response, attribute.c_str(), IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(found); ++i) {
            if (const char *text = ippGetString(found, i, nullptr)) {
                values.emplace_back(text);
            } else {
                // ippGetString gives null for a number, so integers and enums are returned as
                // decimal text: the enum 60 becomes "60".
                values.push_back(std::to_string(ippGetInteger(found, i)));
            }
        }
    }
    ippDelete(response);
    httpClose(http);
    return values;
}

// Ids come in the order of the response, so sort them before comparing with another list. An empty
// result can also mean that the connection failed.
std::vector<int> jobIds(int port, const std::string &name, const std::string &whichJobs) {
    std::vector<int> ids;
    http_t *http = connectTo(port);
    if (http == nullptr) return ids;
    const std::string uri = uriOf(port, name);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "till");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, whichJobs.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    ipp_t *response = cupsDoRequest(http, request, ("/ipp/print/" + name).c_str());
    // Every job in the response has its own job-id attribute, so the search goes on from the last
    // one found until none is left.
    for (ipp_attribute_t *id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER); id != nullptr;
         id = ippFindNextAttribute(response, "job-id", IPP_TAG_INTEGER)) {
        ids.push_back(ippGetInteger(id, 0));
    }
    ippDelete(response);
    httpClose(http);
    return ids;
}

// The IPP end states are 7 canceled, 8 aborted and 9 completed, so processing (5) goes on waiting.
// State 0 also ends the wait, as for a job the printer no longer lists.
bool isDone(const JobState &state) { return state.state == 0 || state.state >= IPP_JSTATE_CANCELED; }

// Asks at least once, even with a zero timeout. On a timeout it returns the last state seen, which
// is not an end state, so callers must check it. The deadline is tested between queries, so a slow
// answer can make the wait longer than `timeout`.
JobState waitForJobEnd(int port, const std::string &name, int jobId, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    JobState state = jobState(port, name, jobId);
    while (!isDone(state) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = jobState(port, name, jobId);
    }
    return state;
}

}  // namespace mtxapp::test
