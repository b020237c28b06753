// The sync editor's link over a non-blocking TCP socket.
#include "player/ZEB_SyncLink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr const char* DefaultHost = "127.0.0.1";

// Asks without waiting, as the timeout is 0. Errors and hang-ups count as ready too, so that a
// refused connection is noticed at once and its cause can be fetched from the socket.
bool Ready(int socket, short events)
{
    pollfd look = {socket, events, 0};
    return ::poll(&look, 1, 0) > 0 && (look.revents & (events | POLLERR | POLLHUP)) != 0;
}
} // namespace

// Splits at the last colon, unless it lies inside brackets. "[::1]:99" gives host "::1" and port
// 99; "[::1]" has its last colon before the bracket, so it keeps the default port. Both outputs
// are set to the defaults first and are overwritten only by parts that passed their tests.
std::string ZEB_SyncLink::ReadAddress(const std::string& text, std::string* host, uint16_t* port)
{
    *host = DefaultHost;
    *port = ZEB_Sync::DefaultPort;
    if (text.empty()) return "";
    std::string name = text;
    std::string number;
    const size_t close = name.rfind(']');
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        number = name.substr(colon + 1);
        name = name.substr(0, colon);
    }
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    // Brackets that were not a matching outer pair are still in the name here and make it invalid,
    // as does a space. ":99" fails because nothing is left before the colon.
    if (name.empty() || name.find_first_of("[] ") != std::string::npos)
        return "\"" + text + "\" names no host (HOST:PORT, such as 127.0.0.1:1338)";
    // The positions still refer to the full text, though name has been cut since, so this repeats
    // the decision made above.
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        // strtol would accept a sign and stop quietly at a stray character, hence the tests of the
        // first character and of *end: "80x" is refused. A number too large for long comes back as
        // the largest long and fails the range.
        if (number.empty() || *end != '\0' || number[0] == '-' || number[0] == '+' || value < 1 || value > 65535)
            return "\"" + number + "\" is no port (1 to 65535)";
        *port = static_cast<uint16_t>(value);
    }
    *host = name;
    return "";
}

ZEB_SyncLink::ZEB_SyncLink(std::string host, uint16_t port, std::FILE* log)
    : host(std::move(host)), port(port), log(log)
{
    // this->host is needed, since the parameter of the same name has been moved from. A host with
    // colons gets its brackets back: "::1" and 1338 become "[::1]:1338".
    address = (this->host.find(':') != std::string::npos ? "[" + this->host + "]" : this->host) + ":" +
              std::to_string(port);
    // Sized, not just reserved, because recv writes straight into the elements; receivedSize tells
    // how many of them hold data.
    received.resize(MaxReadPerPoll + ZEB_Sync::LongestEditorCommand);
    unsent.reserve(4096);
}

ZEB_SyncLink::~ZEB_SyncLink()
{
    Close();
}

// getaddrinfo may block, so it is kept out of Poll. Only the first address found is used, IPv4 or
// IPv6. After a failure resolved stays empty, and StartConnecting then opens no socket.
std::string ZEB_SyncLink::Resolve()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int failed = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (failed != 0 || found == nullptr) return "cannot find the host " + host + ": " + gai_strerror(failed);
    const auto* bytes = reinterpret_cast<const unsigned char*>(found->ai_addr);
    // The address is copied out, since freeaddrinfo releases the list it lives in.
    resolved.assign(bytes, bytes + found->ai_addrlen);
    family = found->ai_family;
    freeaddrinfo(found);
    return "";
}

void ZEB_SyncLink::Say(const char* format, const std::string& text) const
{
    if (log == nullptr) return;
    std::fprintf(log, "zebplayer: sync: ");
    std::fprintf(log, format, text.c_str());
    std::fprintf(log, "\n");
    std::fflush(log);
}

// Ends the link without a word and forgets all that belonged to the connection, so that half a
// command or an old track count cannot reach the next one. The looked-up address and triedAt
// survive for the retry.
void ZEB_SyncLink::Close()
{
    if (socket >= 0) ::close(socket);
    socket = -1;
    state = State::Idle;
    tracksAsked = 0;
    receivedSize = 0;
    unsent.clear();
}

void ZEB_SyncLink::Drop(const std::string& why)
{
    End("dropped the editor at " + address + ": " + why);
}

void ZEB_SyncLink::End(const std::string& line)
{
    if (state == State::Idle) return;
    // Must be read before Close, which sets the state to Idle. Only a greeted link counts as lost;
    // one dropped while greeting was never reported as connected.
    const bool wasConnected = state == State::Connected;
    Close();
    if (wasConnected) lost = true;
    Say("%s", line);
    saidAbsent = false;
}

void ZEB_SyncLink::StartConnecting(int32_t nowTicks)
{
    // Recorded before anything can fail, so that failed tries are spaced out too. Both the retry
    // interval and the greeting's deadline count from triedAt.
    tried = true;
    triedAt = nowTicks;
    if (resolved.empty()) return;
    socket = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return;
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A non-blocking connect normally reports EINPROGRESS; an immediate success takes the same
    // path, and Poll completes both.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(resolved.data()),
                  static_cast<socklen_t>(resolved.size())) == 0 ||
        errno == EINPROGRESS) {
        state = State::Connecting;
        return;
    }
    ::close(socket);
    socket = -1;
}

bool ZEB_SyncLink::Flush()
{
    size_t sent = 0;
    while (sent < unsent.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could end
        // the process.
        const ssize_t done = ::send(socket, unsent.data() + sent, unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done > 0) {
            sent += static_cast<size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Drop(std::string("cannot send: ") + std::strerror(errno));
        return false;
    }
    unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(sent));
    // Checked after sending, so only bytes the socket would not take count.
    if (unsent.size() > MaxUnsentBytes) {
        Drop("it reads nothing: " + std::to_string(unsent.size()) + " bytes wait to be sent");
        return false;
    }
    return true;
}

// Appends behind the bytes left from earlier Polls. With the buffer full it returns true, and the
// rest waits in the socket for a later Poll.
bool ZEB_SyncLink::Receive()
{
    while (receivedSize < MaxReadPerPoll) {
        const ssize_t got = ::recv(socket, received.data() + receivedSize, MaxReadPerPoll - receivedSize, MSG_DONTWAIT);
        if (got > 0) {
            receivedSize += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (got == 0 && receivedSize == 0)
            End("the editor at " + address + " closed the link");
        else if (got == 0)
            Drop("it closed the link in the middle of a command");
        else
            Drop(std::string("cannot read: ") + std::strerror(errno));
        return false;
    }
    return true;
}

ZEB_SyncLink::Event ZEB_SyncLink::Poll(int32_t nowTicks, std::vector<ZEB_Sync::EditorCommand>* commands)
{
    commands->clear();
    lost = false;
    const auto since = [&] {
        // Subtracted as unsigned, where wrapping is defined, so that distant tick values cause no
        // signed overflow.
        return static_cast<int32_t>(static_cast<uint32_t>(nowTicks) - static_cast<uint32_t>(triedAt));
    };
    if (state == State::Idle && (!tried || since() >= RetryTicks)) StartConnecting(nowTicks);
    if (state == State::Connecting) {
        if (Ready(socket, POLLOUT)) {
            int error = 0;
            socklen_t size = sizeof error;
            // A socket also becomes writable when its connection failed; SO_ERROR tells the two
            // apart.
            if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                Close();
            } else {
                state = State::Greeting;
                unsent.assign(ZEB_Sync::DemoGreeting.begin(), ZEB_Sync::DemoGreeting.end());
            }
        } else if (since() >= GreetingTicks) {
            Close();
        }
    }
    if (state == State::Idle && tried && !saidAbsent) {
        Say("%s", "no editor at " + address + "; trying again every second");
        saidAbsent = true;
    }
    if (state == State::Greeting || state == State::Connected) {
        if (!Flush() || !Receive()) return lost ? Event::Lost : Event::Nothing;
    }
    if (state == State::Greeting) {
        bool complete = false;
        if (!ZEB_Sync::ReadsAsEditorGreeting(received.data(), receivedSize, &complete)) {
            Drop("its greeting is not \"hello, demo!\"");
            return Event::Nothing;
        }
        if (!complete) {
            if (since() >= GreetingTicks) Drop("it did not answer the greeting within 5 seconds");
            return Event::Nothing;
        }
        const size_t greeting = ZEB_Sync::EditorGreeting.size();
        // Commands may have arrived right behind the greeting. They are moved to the front and
        // decoded in the next Poll, after the caller has had the Connected event and can ask for
        // its tracks.
        std::memmove(received.data(), received.data() + greeting, receivedSize - greeting);
        receivedSize -= greeting;
        state = State::Connected;
        saidAbsent = false;
        Say("%s", "connected to the editor at " + address);
        return Event::Connected;
    }
    if (state != State::Connected) return Event::Nothing;
    size_t at = 0;
    while (commands->size() < MaxCommandsPerPoll) {
        ZEB_Sync::EditorCommand command;
        size_t used = 0;
        std::string why;
        const ZEB_Sync::Decoded decoded = ZEB_Sync::DecodeEditorCommand(received.data() + at, receivedSize - at,
                                                                        tracksAsked, &command, &used, &why);
        if (decoded == ZEB_Sync::Decoded::Bad) {
            Drop(why);
            // Commands decoded before the bad one are withdrawn too, so a Lost event comes with an
            // empty list.
            commands->clear();
            return Event::Lost;
        }
        if (decoded == ZEB_Sync::Decoded::NeedMore) break;
        commands->push_back(command);
        at += used;
    }
    // Keeps an incomplete command, or those beyond the limit per Poll, at the front for next time.
    std::memmove(received.data(), received.data() + at, receivedSize - at);
    receivedSize -= at;
    return Event::Nothing;
}

void ZEB_SyncLink::AskTrack(const std::string& name)
{
    if (state != State::Connected) return;
    ZEB_Sync::AppendGetTrack(name, &unsent);
    // Counted when queued, not when sent: the decoder is given this count along with each command.
    ++tracksAsked;
}

void ZEB_SyncLink::SendRow(uint32_t row)
{
    if (state != State::Connected) return;
    ZEB_Sync::AppendSetRow(row, &unsent);
}
