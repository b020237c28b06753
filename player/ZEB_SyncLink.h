// The link to a sync editor over TCP: connects where it is told (again every
// second while no editor answers), greets, reads the editor's commands and sends
// the demo's, and never blocks: each Poll does what the socket allows at once and
// returns. A peer that breaks the protocol, floods it past the limits below or
// stops reading is dropped with one line saying why.
#pragma once

#include "base/ZEB_Clock.h"
#include "base/ZEB_SyncProtocol.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ZEB_SyncLink {
public:
    // How often a connection is tried while there is no editor.
    static constexpr int32_t RetryTicks = TicksPerSecond;
    // How long an editor has to accept the connection and answer the greeting.
    static constexpr int32_t GreetingTicks = 5 * TicksPerSecond;
    // Bytes read in one Poll at most (about 4600 keys): a flood is taken in steps.
    static constexpr size_t MaxReadPerPoll = 64 << 10;
    // Bytes waiting to be sent at most: past them the editor is taken to read nothing.
    static constexpr size_t MaxUnsentBytes = 256 << 10;
    // Commands decoded in one Poll at most, so that a flood of small ones is taken
    // in steps too.
    static constexpr size_t MaxCommandsPerPoll = 4096;

    // Reads "HOST:PORT", "HOST" or "" (the defaults: 127.0.0.1, port 1338; a
    // numeric IPv6 host in brackets). "" when it reads, else why not.
    static std::string ReadAddress(const std::string& text, std::string* host, uint16_t* port);

    // log: where the link's lines go ("zebplayer: sync: ..."), or null.
    ZEB_SyncLink(std::string host, uint16_t port, std::FILE* log);
    ~ZEB_SyncLink();
    ZEB_SyncLink(const ZEB_SyncLink&) = delete;
    ZEB_SyncLink& operator=(const ZEB_SyncLink&) = delete;

    // Looks the host up, once, before the first Poll: "" when done, else why not.
    std::string Resolve();

    enum class Event { Nothing, Connected, Lost };
    // Connects when it is time, sends what waits and reads what came, without
    // waiting: the complete commands into *commands (emptied first). Connected:
    // the editor has just greeted (its commands follow in the next Poll); Lost: the
    // link has just gone, and why was said.
    Event Poll(int32_t nowTicks, std::vector<ZEB_Sync::EditorCommand>* commands);

    // Greeted and not lost since.
    bool Connected() const { return state == State::Connected; }
    // Tracks asked for on this connection: the editor's track numbers run below it.
    uint32_t TracksAsked() const { return tracksAsked; }
    // "HOST:PORT" as connected to.
    const std::string& Address() const { return address; }

    // Queue a command for the editor (connected only; else nothing).
    void AskTrack(const std::string& name);
    void SendRow(uint32_t row);
    // Ends the connection, saying why; the next try comes a second later.
    void Drop(const std::string& why);

private:
    enum class State { Idle, Connecting, Greeting, Connected };
    void StartConnecting(int32_t nowTicks);
    void Close();
    // Closes the link and says line.
    void End(const std::string& line);
    // Sends what waits; false when the link is dropped.
    bool Flush();
    // Reads what the socket holds, up to the room in the buffer; false when dropped.
    bool Receive();
    void Say(const char* format, const std::string& text) const;

    std::string host;
    uint16_t port;
    std::string address;
    std::FILE* log;
    std::vector<unsigned char> resolved; // the sockaddr looked up, its bytes
    int family = 0;
    int socket = -1;
    State state = State::Idle;
    int32_t triedAt = 0;
    bool tried = false;
    bool saidAbsent = false; // "no editor" said since the last connection
    bool lost = false;       // dropped during this Poll
    uint32_t tracksAsked = 0;
    std::vector<uint8_t> received; // MaxReadPerPoll + a command, reserved once
    size_t receivedSize = 0;
    std::vector<uint8_t> unsent;
};
