// A sync editor for tests, written from the protocol's byte layouts: it listens on
// the loopback address, takes one demo at a time, answers its greeting, records
// the tracks it asks for and the rows it sends, and sends what the test gives it.
// Nothing blocks: the test steps it between the player's frames.
#pragma once

#include "base/ZEB_SyncProtocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// What was written to file so far (a log the link writes to).
inline std::string WrittenTo(std::FILE* file)
{
    std::fflush(file);
    const long end = std::ftell(file);
    std::string text(static_cast<size_t>(end), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fseek(file, 0, SEEK_END);
    return text;
}

class FakeSyncEditor {
public:
    // Listens on port (0: one the system chooses); receiveBuffer, when not 0, the
    // socket's receive buffer, small for an editor that is to fall behind.
    explicit FakeSyncEditor(uint16_t port = 0, int receiveBuffer = 0)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (receiveBuffer > 0) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(listener, 4) == 0;
        socklen_t size = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        this->port = ntohs(address.sin_port);
    }
    ~FakeSyncEditor()
    {
        Close();
        ::close(listener);
    }
    FakeSyncEditor(const FakeSyncEditor&) = delete;
    FakeSyncEditor& operator=(const FakeSyncEditor&) = delete;

    bool Listening() const { return listening; }
    uint16_t Port() const { return port; }
    bool HasDemo() const { return peer >= 0; }

    // Takes a demo that is connecting, if any, in place of the one before.
    bool Accept()
    {
        const int taken = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (taken < 0) return false;
        Close();
        peer = taken;
        // Each command goes at once, as the editors send them.
        const int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ++connections;
        greeted = false;
        received.clear();
        tracks.clear();
        rows.clear();
        return true;
    }

    // Reads what the demo sent; answers its greeting once all of it came (unless
    // answer is false) and then reads its commands. False once the demo has closed
    // the link or sent what no demo sends.
    bool Step(bool answer = true)
    {
        if (peer < 0) return false;
        uint8_t chunk[4096];
        for (;;) {
            const ssize_t got = ::recv(peer, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                received.insert(received.end(), chunk, chunk + got);
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            Close(); // the demo ended the link
            return false;
        }
        if (!greeted) {
            const std::string_view hello = ZEB_Sync::DemoGreeting;
            if (received.size() < hello.size()) return true;
            if (std::memcmp(received.data(), hello.data(), hello.size()) != 0) return Fail("no greeting");
            received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(hello.size()));
            greeted = true;
            if (answer) Send(std::vector<uint8_t>(ZEB_Sync::EditorGreeting.begin(), ZEB_Sync::EditorGreeting.end()));
        }
        size_t at = 0;
        while (at < received.size()) {
            const uint8_t command = received[at];
            if (command == static_cast<uint8_t>(ZEB_Sync::Command::SetRow)) {
                if (received.size() - at < 5) break;
                rows.push_back(ZEB_Sync::ReadU32(received.data() + at + 1));
                at += 5;
            } else if (command == static_cast<uint8_t>(ZEB_Sync::Command::GetTrack)) {
                if (received.size() - at < 5) break;
                const uint32_t length = ZEB_Sync::ReadU32(received.data() + at + 1);
                if (length == 0 || length > ZEB_Sync::MaxTrackNameBytes) return Fail("a bad track name length");
                if (received.size() - at - 5 < length) break;
                tracks.emplace_back(reinterpret_cast<const char*>(received.data() + at + 5), length);
                at += 5 + length;
            } else {
                return Fail("command " + std::to_string(command) + " from the demo");
            }
        }
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }

    // Sends bytes whole (they are few: the socket takes them at once).
    void Send(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (peer >= 0 && sent < bytes.size()) {
            const ssize_t done = ::send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (done <= 0 && errno != EINTR && errno != EAGAIN) break;
            if (done > 0) sent += static_cast<size_t>(done);
        }
    }

    void Close()
    {
        if (peer >= 0) ::close(peer);
        peer = -1;
    }

    int connections = 0;
    bool greeted = false;
    std::vector<std::string> tracks; // asked for on this connection, in order
    std::vector<uint32_t> rows;      // SET_ROW from the demo on this connection
    std::string failure;             // what the demo sent that it should not

private:
    bool Fail(const std::string& why)
    {
        failure = why;
        Close();
        return false;
    }

    int listener = -1;
    int peer = -1;
    bool listening = false;
    uint16_t port = 0;
    std::vector<uint8_t> received;
};
