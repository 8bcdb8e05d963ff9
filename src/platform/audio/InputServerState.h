#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sg::audio {

// What the sound server holds about its inputs, its cards and this
// program's own capture streams: everything that can make a microphone
// silent without the microphone being at fault. Plain data, so the
// diagnosis can be tested on a made-up server.
struct ServerPort {
    std::string name;
    std::string description;
    bool unavailable = false; // the server says "not available" (a jack without a plug)
};

struct ServerSource {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    bool monitor = false; // the monitor of an output
    bool muted = false;
    int volumePercent = 100; // the loudest channel
    int channels = 1;
    int sampleRate = 0; // the source's own rate; 0: unknown
    std::vector<ServerPort> ports;
    std::string activePort; // empty: no ports
    std::optional<std::uint32_t> card;
    std::optional<std::uint32_t> monitorOf; // the sink whose monitor this is
    std::string master;                     // a remap or filter source's master source (device.master_device)
    enum class Run { running, idle, suspended, failed } run = Run::idle;
};

struct ServerProfile {
    std::string name;
    std::string description;
    unsigned sources = 0; // inputs the profile offers
    bool available = true;
};

struct ServerCard {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    std::string activeProfile;
    std::vector<ServerProfile> profiles;
};

// An output, for what playing to it would feed back into and whether it
// is a loudspeaker.
struct ServerSink {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    std::string master; // a remap or filter sink plays into this sink (device.master_device)
    enum class Port { none, speaker, headphones, other } activePort = Port::none;
};

// One capture stream of this program.
struct OwnStream {
    std::uint32_t index = 0;
    std::uint32_t source = 0; // the source index it captures from
    bool muted = false;
    int volumePercent = 100;
    int channels = 1;
    bool corked = false;
};

struct InputServerState {
    std::string defaultSource;
    std::vector<ServerSource> sources;
    std::vector<ServerCard> cards;
    std::vector<OwnStream> ownStreams;
    std::string defaultSink;
    std::vector<ServerSink> sinks;

    [[nodiscard]] const ServerSource* source(const std::string& name) const;
    [[nodiscard]] const ServerSink* sink(const std::string& name) const;
    [[nodiscard]] const ServerSink* sinkAt(std::uint32_t index) const;
    [[nodiscard]] const ServerSource* sourceAt(std::uint32_t index) const;
    [[nodiscard]] const ServerCard* card(std::uint32_t index) const;
};

// One change to the server that ends a cause of silence.
struct Mend {
    enum class Kind {
        unmuteSource,    // target: the source
        setSourceVolume, // target: the source; volumePercent
        unmuteStreams,   // streams: this program's streams
        setStreamVolume, // streams; volumePercent
        switchPort,      // target: the source; choice: the port
        switchProfile,   // target: the card; choice: the profile
        useRealInput,    // choice: the source to use instead of the monitor
    };
    Kind kind = Kind::unmuteSource;
    std::string target;
    std::string choice;
    int volumePercent = 100;
    std::vector<std::uint32_t> streams;
};

// The server's side of the input, for a system that has one. The state is
// kept current by the server's events; nothing here polls.
class ServerInputControl {
public:
    virtual ~ServerInputControl() = default;

    // Moves on after every change, once state() shows it. Any thread.
    [[nodiscard]] virtual std::uint64_t generation() const = 0;
    // As last heard; nullopt while the server is unreachable or before it answered.
    [[nodiscard]] virtual std::optional<InputServerState> state() const = 0;
    // Waits at most `timeout` until every change heard so far is in state().
    virtual bool settle(std::chrono::milliseconds timeout) = 0;
    // Applies `mend`; waits at most `timeout` for the server's answer.
    // True when the server carried it out.
    virtual bool apply(const Mend& mend, std::chrono::milliseconds timeout) = 0;
};

} // namespace sg::audio
