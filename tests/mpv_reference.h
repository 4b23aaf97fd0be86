// Another player as the reference for when a sample is heard: mpv (Debian's
// package, its own PipeWire output) plays the click track on the same
// session, and its `time-pos`, read through its JSON IPC socket, says when
// it takes each click to be heard. It shares no code and no model of the
// server's timing with the player or with the sink probe. Its readings
// jitter by about 15 ms, so only means over many clicks are compared.
#pragma once

#include "heard_position.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kelvari::test {

inline bool mpv_installed() {
    return std::system("command -v mpv >/dev/null 2>&1") == 0;
}

// Plays `clicks` with mpv for `listen` and returns the moments
// (CLOCK_MONOTONIC, ns) its position said each click was heard, in order;
// empty when mpv does not start or play.
//
// mpv's PipeWire output writes its whole buffer at each cycle, whatever the
// cycle asks for, and counts all of it as queued from then on. Its buffer is
// made longer than the longest cycle measured (2048 frames, 46 ms): with its
// default of 20 ms a longer cycle starves it, and its position then says
// nothing of the server's timing.
inline std::vector<std::int64_t> mpv_said_clicks(const std::string& clicks,
                                                 const std::string& socket_path,
                                                 std::chrono::milliseconds listen) {
    constexpr int buffer_ms = 100;
    using namespace std::chrono_literals;
    ::unlink(socket_path.c_str());
    const std::string ipc = "--input-ipc-server=" + socket_path;
    std::vector<std::string> args = {"mpv",
                                     "--no-config",
                                     "--no-video",
                                     "--ao=pipewire",
                                     "--really-quiet",
                                     "--pause",
                                     ipc,
                                     "--pipewire-buffer=" + std::to_string(buffer_ms),
                                     clicks};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "mpv", nullptr, nullptr, argv.data(), environ) != 0) return {};
    const auto finish = [&] {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    };
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
    if (!wait_until(
            [&] { return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0; },
            10s)) {
        ::close(fd);
        finish();
        return {};
    }
    std::string pending;
    // Sends one request and returns its answer's line ("" when none comes).
    int request = 0;
    const auto ask = [&](const std::string& command) {
        const std::string id = std::to_string(++request);
        const std::string line = "{\"command\":" + command + ",\"request_id\":" + id + "}\n";
        if (::write(fd, line.data(), line.size()) != ssize_t(line.size())) return std::string();
        const std::string tag = "\"request_id\":" + id;
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < until) {
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                std::string answer = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                if (answer.find(tag) != std::string::npos) return answer;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, std::size_t(n));
        }
        return std::string();
    };
    std::vector<std::int64_t> said;
    if (!ask("[\"set_property\",\"pause\",false]").empty()) {
        const auto until = std::chrono::steady_clock::now() + listen;
        while (std::chrono::steady_clock::now() < until) {
            const std::int64_t before = monotonic_ns();
            const std::string answer = ask("[\"get_property\",\"time-pos\"]");
            const std::int64_t after = monotonic_ns();
            const auto data = answer.find("\"data\":");
            if (data != std::string::npos &&
                answer.find("\"error\":\"success\"") != std::string::npos) {
                const double seconds = std::atof(answer.c_str() + data + 7);
                const auto pos = std::int64_t(seconds * 44100);
                const std::int64_t next = std::int64_t(said.size() + 1) * kClickEvery;
                if (pos >= next)
                    said.push_back((before + after) / 2 - (pos - next) * 1'000'000'000 / 44100);
            }
            std::this_thread::sleep_for(2ms);
        }
        ask("[\"quit\"]");
    }
    ::close(fd);
    finish();
    ::unlink(socket_path.c_str());
    return said;
}

} // namespace kelvari::test
