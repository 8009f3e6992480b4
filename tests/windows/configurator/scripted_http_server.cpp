/*
 * Serves a fixed script of replies on a loopback port the system picks, one connection per reply
 * and one at a time, from its own thread. The constructor opens the listener, publishes its
 * address and starts serve(), which waits for a client, reads its request, stores it and answers.
 * Requests pass to the test's thread under mutex_, while stop_ ends the waiting loops. After the
 * last reply the thread ends and later connections get no answer.
 */
#include "scripted_http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace configurator::test {

namespace {

// Whether `socket` can be read within 100 ms.
bool readable(SOCKET socket) {
    // A closed connection also counts as readable, since recv then returns 0 at once. A timeout
    // (0) and an error (-1) both give false.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval wait{0, 100000};
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

// The request's head and, by its Content-Length, its body.
std::string readRequest(SOCKET client) {
    // `wanted` stays npos until the blank line has arrived, then becomes the full size: a blank
    // line at offset 60 and a length of 5 give 60 + 4 + 5 = 69 bytes. If the client closes early,
    // what came so far is returned.
    std::string request;
    char chunk[4096];
    std::size_t wanted = std::string::npos;
    while (wanted == std::string::npos || request.size() < wanted) {
        const int got = recv(client, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
        // The whole text is searched again because the blank line may be split between two chunks.
        const std::size_t end = request.find("\r\n\r\n");
        if (wanted == std::string::npos && end != std::string::npos) {
            std::size_t length = 0;
            const std::size_t field = request.find("Content-Length: ");
            // "Content-Length: " has 16 characters and must match in case; a match past the head
            // is body text and is ignored.
            if (field != std::string::npos && field < end) length = std::stoul(request.substr(field + 16));
            wanted = end + 4 + length;
        }
    }
    return request;
}

}  // namespace

// The port is left 0 so that bind picks a free one, which getsockname then reads back. If a step
// fails, address_ stays empty and no thread starts.
ScriptedHttpServer::ScriptedHttpServer(std::vector<ScriptedReply> replies) : replies_(std::move(replies)) {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        if (listener != INVALID_SOCKET) closesocket(listener);
        return;
    }
    // Set before the thread starts, because serve() reads it.
    listener_ = listener;
    address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    // The order matters: the flag lets serve() leave its waits, join waits for it, and only then
    // is the listener it uses closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ != ~0ull) closesocket(static_cast<SOCKET>(listener_));
}

std::vector<std::string> ScriptedHttpServer::requests() const {
    // Returns a copy made under the lock, since the thread may be appending meanwhile.
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ScriptedHttpServer::serve() {
    const auto listener = static_cast<SOCKET>(listener_);
    for (const ScriptedReply &reply : replies_) {
        // Each wait lasts at most 100 ms, so a stop is noticed soon.
        while (!stop_ && !readable(listener)) {
        }
        if (stop_) return;
        const SOCKET client = accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        const std::string request = readRequest(client);
        {
            // Stored before the answer goes out, so a client that has its reply finds its request
            // in requests().
            const std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        if (reply.head.empty()) {
            // Silence until the client gives up and closes, or the server ends.
            char byte;
            // Bytes the client still sends are read and dropped; recv giving 0 or an error means
            // it has gone.
            while (!stop_) {
                if (readable(client) && recv(client, &byte, 1, 0) <= 0) break;
            }
        } else {
            const std::string answer = reply.head + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + reply.body;
            send(client, answer.data(), static_cast<int>(answer.size()), 0);
            shutdown(client, SD_SEND);
        }
        closesocket(client);
    }
}

}  // namespace configurator::test
