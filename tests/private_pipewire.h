// Sound servers of the test's own: a PipeWire session (pipewire_session.sh)
// or PulseAudio alone (pulse_session.sh).
#pragma once

#include "decoder.h"
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kelvari::test {

// A sound server of the test's own, started by one of the tests' session
// scripts (`script start DIR ARGS...`, `script stop DIR`): the variables in
// DIR/env become this process's, so that what it starts reaches that server
// and nothing of the machine's own sound set-up.
class PrivateSoundServer {
public:
    PrivateSoundServer(const std::string& script, const std::vector<std::string>& args)
        : script_(script) {
        std::string command = "bash " KELVARI_TESTS_DIR "/" + script + " start " + dir_.file("");
        for (const auto& arg : args)
            command += " " + arg;
        if (std::system(command.c_str()) != 0) return;
        std::ifstream env(dir_.file("env"));
        for (std::string line; std::getline(env, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
        }
        // The server itself, not a driver named for SDL.
        ::unsetenv("SDL_AUDIODRIVER");
        running_ = true;
    }
    ~PrivateSoundServer() { stop(); }
    // The session ends: its server goes away.
    void stop() {
        const std::string command =
            "bash " KELVARI_TESTS_DIR "/" + script_ + " stop " + dir_.file("");
        std::system(command.c_str());
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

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
    // Forces the graph's `clock.force-quantum` or `clock.force-rate` (0: as
    // the server chooses).
    void force(const std::string& clock_setting, int value) const {
        output("pw-metadata -n settings 0 clock.force-" + clock_setting + " " +
               std::to_string(value) + " >/dev/null");
    }

private:
    TempDir dir_;
    std::string script_;
    bool running_ = false;
};

// PipeWire, WirePlumber and pipewire-pulse with null sinks (pipewire_session.sh).
class PrivatePipeWire : public PrivateSoundServer {
public:
    explicit PrivatePipeWire(const std::vector<std::string>& sinks)
        : PrivateSoundServer("pipewire_session.sh", sinks) {}
};

// PulseAudio alone, with the null sink sink_a (pulse_session.sh).
class PrivatePulseAudio : public PrivateSoundServer {
public:
    PrivatePulseAudio() : PrivateSoundServer("pulse_session.sh", {}) {}
};

// The loudness (RMS) of what `sink`'s monitor records over `seconds` (-1 when
// nothing could be recorded).
inline double recorded_rms(const PrivatePipeWire& session, const std::string& sink,
                           double seconds) {
    const std::string file = session.file(sink + ".wav");
    const std::string command = "timeout -s INT " + std::to_string(seconds) +
                                " pw-record -P '{ stream.capture.sink=true }' --target " + sink +
                                " --rate 44100 --channels 2 --format s16 " + file +
                                " >/dev/null 2>&1";
    session.output(command);
    auto decoder = audio::Decoder::open(file);
    if (!decoder) return -1;
    std::vector<audio::Sample> samples;
    while (decoder->decode_next(samples)) {
    }
    if (samples.empty()) return 0;
    double sum = 0;
    for (auto s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

} // namespace kelvari::test
