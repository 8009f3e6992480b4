// The HTTP client under the network dialog: one GET and one form POST, plain http to the
// typed address only (no redirects, no proxy, no credentials), bounded in time and size.
// libcurl carries it on Linux (linux/http_transport.cpp), WinHTTP on Windows
// (win32/http_transport.cpp); the rules for what a reply means are network_http.cpp's.
#pragma once

#include <cstddef>
#include <string>

namespace configurator::http {

// A silent address must not hold the window for long.
inline constexpr long kConnectTimeoutMs = 3000;
inline constexpr long kTotalTimeoutMs = 5000;
// A settings page is a few kilobytes; anything far larger is not the printer.
inline constexpr std::size_t kMaxReplyBytes = 1 << 20;

struct Reply {
    bool transferred = false;  // false: no connection, a broken transfer, a refused URL
    long status = 0;
    std::string body;
    std::string error;  // why, when not transferred
};

Reply get(const std::string &url);
// With the header Content-Type: application/x-www-form-urlencoded.
Reply postForm(const std::string &url, const std::string &body);

}  // namespace configurator::http
