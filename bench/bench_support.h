// Helpers for the benchmarks: test tracks made with the ffmpeg program, and
// timing of whole commands.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvari::bench {

// A folder for generated tracks, kept between runs of the benchmarks.
inline std::string work_dir() {
    auto dir = std::filesystem::temp_directory_path() / "kelvari-bench";
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The ffmpeg muxer for a file name's extension.
inline std::string muxer_for(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string().substr(1);
    if (ext == "m4a") return "mp4";
    return ext == "aac" ? "adts" : ext;
}

// A stereo track of `seconds` of a chirp and noise (something an encoder has
// to work for), encoded with the ffmpeg options `codec`.
inline std::string make_track(const std::string& name, double seconds, const std::string& codec) {
    const std::string path = work_dir() + "/" + name;
    if (std::filesystem::exists(path)) return path;
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i "
                            "\"aevalsrc=0.4*sin(2*PI*(220+200*t)*t)+0.1*(random(0)-0.5)|"
                            "0.4*sin(2*PI*(330+100*t)*t)+0.1*(random(1)-0.5):s=44100:d=" +
                            std::to_string(seconds) + "\" " + codec + " -f " + muxer_for(path) +
                            " '" + path + ".part'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("could not run: " + cmd);
    std::filesystem::rename(path + ".part", path);
    return path;
}

// Median wall time of `runs` runs of a shell command, in seconds.
inline double median_command_seconds(const std::string& cmd, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("could not run: " + cmd);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median of the "rtime" that `ffmpeg -benchmark` reports for decoding `path`
// to nothing: its decoding loop alone, without the program's start-up.
inline double median_ffmpeg_rtime(const std::string& path, int runs) {
    std::vector<double> times;
    const std::string cmd =
        "ffmpeg -nostdin -hide_banner -benchmark -i '" + path + "' -f null - 2>&1";
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
        if (!pipe) throw std::runtime_error("could not run: " + cmd);
        char line[512];
        while (std::fgets(line, sizeof line, pipe.get())) {
            if (const char* r = std::strstr(line, "rtime=")) times.push_back(std::atof(r + 6));
        }
    }
    if (times.empty()) throw std::runtime_error("ffmpeg printed no rtime");
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// `count` copies of one 3-minute track, under different names.
inline std::vector<std::string> library(const std::string& ext, const std::string& codec,
                                        int count = 1000) {
    const std::string source = make_track("song." + ext, 180, codec);
    const std::string dir = work_dir() + "/library-" + ext;
    std::filesystem::create_directories(dir);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(dir + "/track" + std::to_string(i) + "." + ext);
        if (!std::filesystem::exists(files.back()))
            std::filesystem::copy_file(source, files.back());
    }
    return files;
}

} // namespace kelvari::bench
