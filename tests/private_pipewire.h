// A PipeWire session of the test's own (pipewire_session.sh): its runtime
// folder and session bus become this process's, so that the engine's output
// reaches its server and nothing of the machine's own sound set-up.
#pragma once

#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kelvari::test {

class PrivatePipeWire {
public:
    explicit PrivatePipeWire(const std::vector<std::string>& sinks) {
        std::string command =
            "bash " KELVARI_TESTS_DIR "/pipewire_session.sh start " + dir_.file("");
        for (const auto& sink : sinks)
            command += " " + sink;
        if (std::system(command.c_str()) != 0) return;
        std::ifstream env(dir_.file("env"));
        for (std::string line; std::getline(env, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
        }
        // The native output, not a driver named for SDL.
        ::unsetenv("SDL_AUDIODRIVER");
        running_ = true;
    }
    ~PrivatePipeWire() { stop(); }
    // The session ends: its server goes away.
    void stop() {
        const std::string command =
            "bash " KELVARI_TESTS_DIR "/pipewire_session.sh stop " + dir_.file("");
        std::system(command.c_str());
    }
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    bool running() const { return running_; }
    // What `command` prints, run in the session.
    std::string output(const std::string& command) const {
        std::string text;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
                text.append(buffer, n);
            ::pclose(p);
        }
        return text;
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
    bool running_ = false;
};

} // namespace kelvari::test
