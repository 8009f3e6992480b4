// The network dialog's HTTP client on WinHTTP.
#include <windows.h>

#include <winhttp.h>

#include <chrono>
#include <memory>
#include <string>

#include "http_transport.h"

namespace configurator::http {
namespace {

using Clock = std::chrono::steady_clock;

// Closes a WinHTTP handle when its owner goes out of scope. In request() the locals are destroyed
// in reverse order: the call, then the connection, then the session.
struct InternetDeleter {
    void operator()(void *handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetDeleter>;

// The URL is built from bytes the user typed or the page held: one byte, one character.
std::wstring wideOf(const std::string &bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    // Without the unsigned step a byte from 0x80 up would be sign-extended into a different
    // character where char is signed.
    for (const char c : bytes) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::string errorText(DWORD code) {
    wchar_t *message = nullptr;
    // WinHTTP's messages are in winhttp.dll and not in the system's table, so both are searched.
    // Inserts are ignored because no arguments are passed for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    std::string text;
    if (length > 0 && message != nullptr) {
        // The first call only measures the UTF-8 length; the second fills the string resized to
        // it.
        const int n = WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), text.data(), n, nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    }
    const std::string number = "WinHTTP error " + std::to_string(code);
    // The number stays beside the text, as in "... (WinHTTP error 12002)", and stands alone when
    // no message is found.
    return text.empty() ? number : text + " (" + number + ")";
}

// The default argument is evaluated at the call, so failed() must directly follow the failing
// function, before another call can change the last error. The reply is not marked as transferred.
Reply failed(DWORD code = GetLastError()) {
    Reply reply;
    reply.error = errorText(code);
    return reply;
}

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never 0, which WinHTTP takes as no time limit: with 1500 ms left the result is 1500, with
    // half a millisecond left or a deadline already past it is 1.
    return left > 1 ? static_cast<int>(left) : 1;
}

// Plain http to the typed address only: no redirects, no proxy, no cookies, no credentials.
Reply request(const wchar_t *method, const std::string &url, const std::string *formBody) {
    // Taken before anything else, so the time spent on connecting and waiting for the head also
    // counts against the read loop below.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTotalTimeoutMs);
    const std::wstring wideUrl = wideOf(url);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer makes WinHttpCrackUrl point into wideUrl instead of
    // copying. The parts are not null-terminated, so they are used with their lengths, and wideUrl
    // must stay alive and unchanged.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwUserNameLength = static_cast<DWORD>(-1);
    parts.dwPasswordLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) return failed();
    // Refuses https as well as an address typed with a user name or password, such as
    // "user:pw@host". Both report the same error code.
    if (parts.nScheme != INTERNET_SCHEME_HTTP || parts.dwUserNameLength > 0 || parts.dwPasswordLength > 0) {
        return failed(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra info is the query with its "?", which belongs to the request target.
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    const Internet session(
        WinHttpOpen(L"Olvane", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failed();
    const int total = static_cast<int>(kTotalTimeoutMs);
    // The limits are for resolving, connecting, sending and receiving, in that order. Each holds
    // for its own step and not for the sum, hence the separate deadline.
    WinHttpSetTimeouts(session.get(), static_cast<int>(kConnectTimeoutMs), static_cast<int>(kConnectTimeoutMs), total,
                       total);
    const Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return failed();
    const Internet call(WinHttpOpenRequest(connection.get(), method, path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (!call) return failed();
    WinHttpSetTimeouts(call.get(), static_cast<int>(kConnectTimeoutMs), static_cast<int>(kConnectTimeoutMs), total,
                       total);
    // The wait for the reply's head has a limit of its own, 90 s unless set.
    DWORD headWait = static_cast<DWORD>(total);
    WinHttpSetOption(call.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headWait, sizeof headWait);
    // With redirects off, a 302 comes back as the reply's own status, which GetNetworkParams
    // treats as no page.
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
    WinHttpSetOption(call.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
    // The high level keeps WinHTTP from offering the Windows user's logon to the host.
    DWORD noLogon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    WinHttpSetOption(call.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &noLogon, sizeof noLogon);

    const wchar_t *headers =
        formBody != nullptr ? L"Content-Type: application/x-www-form-urlencoded\r\n" : WINHTTP_NO_ADDITIONAL_HEADERS;
    // WinHTTP takes a non-const pointer and does not copy the body, so the caller's string must
    // live until the response has been received.
    void *body = formBody != nullptr ? const_cast<char *>(formBody->data()) : WINHTTP_NO_REQUEST_DATA;
    const DWORD bodyLength = formBody != nullptr ? static_cast<DWORD>(formBody->size()) : 0;
    // A header length of -1 means null-terminated. The body length is given twice, as the part
    // sent now and as the total, because the whole body goes in one call. The response is awaited
    // only after a successful send.
    if (!WinHttpSendRequest(call.get(), headers, formBody != nullptr ? static_cast<DWORD>(-1L) : 0, body, bodyLength,
                            bodyLength, 0) ||
        !WinHttpReceiveResponse(call.get(), nullptr)) {
        return failed();
    }

    Reply reply;
    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag delivers the status as a DWORD instead of text, so size must be that of
    // status.
    if (!WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return failed();
    }
    reply.status = static_cast<long>(status);
    char chunk[4096];
    for (;;) {
        if (Clock::now() >= deadline) return failed(ERROR_WINHTTP_TIMEOUT);
        int left = remainingMs(deadline);
        // Each read may wait only for what is left of the total, so a host that sends a few bytes
        // at a time cannot stretch the exchange by renewing the limit.
        WinHttpSetOption(call.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &left, sizeof left);
        DWORD got = 0;
        if (!WinHttpReadData(call.get(), chunk, sizeof chunk, &got)) return failed();
        // A successful read of zero bytes marks the end of the body.
        if (got == 0) break;
        // Checked before the append, so the body never grows past the limit. The failure returns a
        // fresh reply without the part already read.
        if (reply.body.size() + got > kMaxReplyBytes) return failed(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        reply.body.append(chunk, got);
    }
    // Set only once the whole body is in, whatever the status; callers judge the status
    // themselves.
    reply.transferred = true;
    return reply;
}

}  // namespace

Reply get(const std::string &url) { return request(L"GET", url, nullptr); }

// The body's address, even of an empty string, is what makes request() send the form's content
// type; get passes null.
Reply postForm(const std::string &url, const std::string &body) { return request(L"POST", url, &body); }

}  // namespace configurator::http
