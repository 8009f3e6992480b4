// A plain HTTP client for tests (libcurl): one request, its status and body.
#pragma once

#include <string>

namespace vp::test {

struct HttpReply {
    bool reached = false;  // false when no HTTP answer came at all
    long status = 0;
    std::string body;
};

HttpReply httpGet(const std::string &url);
HttpReply httpPost(const std::string &url, const std::string &formBody);
HttpReply httpRequest(const std::string &method, const std::string &url);

}  // namespace vp::test
