// The network dialog's HTTP client on libcurl.
#include "http_transport.h"

#include <curl/curl.h>

#include <memory>

namespace configurator::http {
namespace {

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl's write callback: returning fewer bytes than were offered aborts the transfer, so an
// oversized reply ends as an error rather than as a shortened page. With 1,048,000 bytes held, a
// block of 1,000 would pass the limit of 1,048,576 and is refused whole.
std::size_t collectBody(char *data, std::size_t size, std::size_t count, void *userData) {
    auto &body = *static_cast<std::string *>(userData);
    const std::size_t bytes = size * count;
    if (body.size() + bytes > kMaxReplyBytes) return 0;
    body.append(data, bytes);
    return bytes;
}

// Prepares what GET and POST share. The handle keeps pointers to reply.body and errorText, so both
// must outlive the transfer; the URL is copied by libcurl. A null result means that no handle
// could be created.
CurlHandle requestTo(const std::string &url, Reply &reply, char (&errorText)[CURL_ERROR_SIZE]) {
    CurlHandle curl(curl_easy_init());
    if (!curl) return curl;
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    curl_easy_setopt(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    // libcurl may fail without writing a message, and perform() tells that case by the empty first
    // character.
    errorText[0] = '\0';
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    return curl;
}

void perform(CURL *curl, Reply &reply, const char *errorText) {
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        reply.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        return;
    }
    // Any complete HTTP reply counts as transferred, a 404 included; judging the status is left to
    // the caller.
    reply.transferred = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
}

}  // namespace

Reply get(const std::string &url) {
    Reply reply;
    char errorText[CURL_ERROR_SIZE];
    CurlHandle curl = requestTo(url, reply, errorText);
    if (!curl) {
        reply.error = curl_easy_strerror(CURLE_FAILED_INIT);
        return reply;
    }
    perform(curl.get(), reply, errorText);
    return reply;
}

Reply postForm(const std::string &url, const std::string &body) {
    Reply reply;
    char errorText[CURL_ERROR_SIZE];
    CurlHandle curl = requestTo(url, reply, errorText);
    if (!curl) {
        reply.error = curl_easy_strerror(CURLE_FAILED_INIT);
        return reply;
    }
    // Without "Expect:" curl would wait for a 100 Continue that a small printer never sends.
    HeaderList headers(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    // The append takes the old list and returns its head, so ownership is released first and taken
    // back with the result.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    // Neither the header list nor the body is copied by libcurl, so both must stay alive until
    // perform() returns.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    // With an explicit size the body is not measured by its terminating zero.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    perform(curl.get(), reply, errorText);
    return reply;
}

}  // namespace configurator::http
