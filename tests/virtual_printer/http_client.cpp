/*
 * Runs one blocking HTTP request per call through libcurl and returns its outcome, status and
 * body. The public functions differ only in the callback they give perform(), which sets the
 * common options, lets the callback add its own, and then runs the transfer. Each call has its own
 * handle, so nothing carries over between requests.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <functional>
#include <memory>

namespace vp::test {
namespace {

std::size_t collect(char *data, std::size_t size, std::size_t count, void *body) {
    static_cast<std::string *>(body)->append(data, size * count);
    // libcurl aborts the transfer if the callback returns anything but the number of bytes it was
    // given.
    return size * count;
}

HttpReply perform(const std::string &url, const std::function<void(CURL *)> &setUp) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    HttpReply reply;
    if (!curl) return reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    setUp(curl.get());
    reply.reached = curl_easy_perform(curl.get()) == CURLE_OK;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace

HttpReply httpGet(const std::string &url) {
    return perform(url, [](CURL *) {});
}

HttpReply httpPost(const std::string &url, const std::string &formBody) {
    return perform(url, [&](CURL *curl) {
        // libcurl keeps only the pointer; formBody stays valid because perform() finishes before
        // httpPost() returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, formBody.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(formBody.size()));
    });
}

HttpReply httpRequest(const std::string &method, const std::string &url) {
    return perform(url, [&](CURL *curl) { curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str()); });
}

}  // namespace vp::test
