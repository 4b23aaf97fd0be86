#include "engine.h"

#include "mix_block.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

extern "C" {
#include <libavutil/log.h>
}

namespace kelvari::audio {
namespace {

constexpr HSTREAM kFirstValidHandle = 45; // callers treat smaller handles as failures
// How long the engine's end waits for its decoder threads to end.
constexpr std::chrono::milliseconds kDecoderGrace{300};
// How long an output that cannot be opened waits before it is tried again.
constexpr std::chrono::seconds kRetryEvery{1};
// How long an SDL output may go without asking for a block on a PipeWire
// server with no sink before it counts as playing into nothing: its first
// block is asked for within a period (46 ms) wherever a device plays.
constexpr std::chrono::milliseconds kSdlFirstBlock{1000};

} // namespace

std::atomic<HSTREAM> Engine::next_handle_{0x10000};
std::atomic<float> Engine::volume_{1.0f};
std::atomic<ReplayGainMode> Engine::replay_gain_{ReplayGainMode::Off};
std::mutex Engine::chosen_mutex_;
std::string Engine::chosen_device_;
SYNCPROC* Engine::notice_proc_ = nullptr;
void* Engine::notice_user_ = nullptr;

Engine::Engine() = default;

std::unique_ptr<Engine> Engine::start(std::optional<int> output_delay_frames) {
    std::unique_ptr<Engine> engine(new Engine());
    // Damaged files are expected and handled; FFmpeg's complaints are noise.
    av_log_set_level(AV_LOG_QUIET);
    // Every file measured opens a codec whose context takes a few hundred KB
    // (AAC's channel elements) and frees it again. Kept in the heap, those
    // blocks are reused; mapped afresh each time, every page of them faults.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
    // The mix's buffers are left uninitialised: only the pages a block reaches become resident,
    // 16 KB for a 2048-frame period rather than the whole 768 KB.
    engine->scratch_ = std::make_unique_for_overwrite<Sample[]>(kMixCapacity);
    engine->mix_ = std::make_unique_for_overwrite<MixSample[]>(kMixCapacity);
    engine->fixed_delay_frames_ = output_delay_frames;
    engine->last_playing_ = Stream::Clock::now().time_since_epoch().count();
    {
        // The first output is opened at once, as if a stream wanted sound,
        // so that a machine with nothing to play on says so now. An output
        // that waits for its link has opened, and where PipeWire lists a
        // sink there is a device, even if the server was too slow to take
        // the stream: the device thread tries again.
        std::unique_lock lock(engine->device_mutex_);
        engine->renew_devices_locked();
        DeviceView view = engine->look_locked(false);
        view.wanted = true;
        engine->step_locked(view, lock);
        if (engine->machine_.state == DeviceState::Failed && view.server != Server::PipeWireSink)
            return nullptr;
    }
    engine->report_thread_ = std::thread(&Engine::report_loop, engine.get());
    engine->device_thread_ = std::thread(&Engine::device_loop, engine.get());
    return engine;
}

bool Engine::open_output_locked(OutputKind kind) {
    const std::string chosen = chosen_device();
    output_ = Output::open(
        kind,
        [this](Sample* block, int frames, int delay_frames) {
            mix(block, frames, fixed_delay_frames_.value_or(delay_frames));
        },
        has_device(chosen) ? chosen : std::string());
    output_kind_ = kind;
    output_opened_ = Stream::Clock::now();
    return output_ != nullptr;
}

void Engine::renew_devices_locked() {
    // A driver named for SDL means no PipeWire, and so no list of its devices.
    if (std::getenv("SDL_AUDIODRIVER")) return;
    {
        std::lock_guard lock(devices_mutex_);
        if (devices_ && devices_->connected()) return;
    }
    auto renewed = PipeWireDevices::connect([this] {
        wake_ = true;
        device_wake_.notify_all();
    });
    std::lock_guard lock(devices_mutex_);
    std::swap(devices_, renewed); // the old list goes after the lock
}

std::vector<OutputDevice> Engine::devices() const {
    std::lock_guard lock(devices_mutex_);
    return devices_ ? devices_->devices() : std::vector<OutputDevice>{};
}

bool Engine::has_device(const std::string& name) const {
    if (name.empty()) return false;
    std::lock_guard lock(devices_mutex_);
    return devices_ && devices_->has(name);
}

void Engine::set_chosen_device(const std::string& name) {
    std::lock_guard lock(chosen_mutex_);
    chosen_device_ = name;
}

std::string Engine::chosen_device() {
    std::lock_guard lock(chosen_mutex_);
    return chosen_device_;
}

void Engine::choose_device(const std::string& name) {
    set_chosen_device(name);
    choice_changed_ = true;
    wake_ = true;
    device_wake_.notify_all();
}

void Engine::set_device_notice(SYNCPROC* proc, void* user) {
    std::lock_guard lock(chosen_mutex_);
    notice_proc_ = proc;
    notice_user_ = user;
}

void Engine::report_device_missing() {
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
    {
        std::lock_guard lock(chosen_mutex_);
        proc = notice_proc_;
        user = notice_user_;
    }
    if (proc) proc(0, 0, 0, user);
}

bool Engine::move_due_locked() {
    if (!output_) return false;
    const std::string on = output_->device();
    const std::string chosen = chosen_device();
    const bool chosen_now = choice_changed_.exchange(false);
    const bool track_started = track_started_.exchange(false);
    // Another device was chosen, or the default, or the one played on went.
    if (!on.empty()) return on != chosen || !has_device(on);
    // On the default: the chosen device, when it is there, the moment it is
    // chosen, or when it has come back, from the next track on (not in the
    // middle of one).
    return has_device(chosen) && (chosen_now || track_started);
}

bool Engine::missing_news_locked() {
    const std::string chosen = chosen_device();
    if (chosen.empty() || has_device(chosen)) {
        missing_reported_ = false;
        return false;
    }
    if (missing_reported_ || !output_) return false;
    missing_reported_ = true;
    return true;
}

Engine::~Engine() {
    {
        std::lock_guard lock(device_mutex_);
        stopping_ = true;
    }
    device_wake_.notify_all();
    if (device_thread_.joinable()) device_thread_.join();
    output_.reset(); // no mix() runs after this
    {
        std::lock_guard lock(devices_mutex_);
        devices_.reset(); // no device news after this
    }
    end_signal_.post();
    if (report_thread_.joinable()) report_thread_.join();
    std::map<HSTREAM, std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(streams_mutex_);
        streams.swap(streams_);
        publish_locked();
    }
    for (auto& [handle, stream] : streams)
        stream->retire();
    streams.clear();
    // The decoder threads end at once unless a read holds one (storage that
    // stopped answering): that one is let go, and the program's end knows it.
    Stream::wait_for_decoders(Stream::Clock::now() + kDecoderGrace);
}

HSTREAM Engine::open_stream(const std::string& path) {
    auto decoder = Decoder::open(path);
    if (!decoder) return 0;
    return add_stream(std::move(decoder));
}

Equalizer& Engine::equalizer() {
    // Never destroyed: a device callback may run until the program's end.
    static Equalizer* const eq = new Equalizer(kSampleRate);
    return *eq;
}

HSTREAM Engine::add_stream(std::unique_ptr<Decoder> decoder, StreamSource source) {
    std::lock_guard lock(streams_mutex_);
    const HSTREAM handle = free_handle_locked();
    streams_.emplace(handle,
                     std::make_shared<Stream>(handle, std::move(decoder), std::move(source)));
    publish_locked();
    return handle;
}

HSTREAM Engine::free_handle_locked() {
    HSTREAM handle = next_handle_++;
    while (handle < kFirstValidHandle || streams_.count(handle))
        handle = next_handle_++;
    return handle;
}

HSTREAM Engine::continue_stream(HSTREAM handle, std::int64_t frames) {
    std::shared_ptr<Stream> before, next;
    {
        std::lock_guard lock(streams_mutex_);
        const auto it = streams_.find(handle);
        if (it == streams_.end() || !it->second->continuable()) return 0;
        before = it->second;
        const HSTREAM made = free_handle_locked();
        next = std::make_shared<Stream>(made, *before, frames);
        streams_.emplace(made, next);
        publish_locked();
    }
    // Outside the table's lock: it takes the streams' own.
    before->continue_into(next);
    return next->handle();
}

void Engine::publish_locked() {
    std::vector<std::shared_ptr<Stream>> list;
    list.reserve(streams_.size());
    for (auto& [handle, stream] : streams_)
        list.push_back(stream);
    mix_table_.publish(std::move(list));
}

bool Engine::free_stream(HSTREAM handle) {
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard lock(streams_mutex_);
        auto it = streams_.find(handle);
        if (it == streams_.end()) return false;
        stream = std::move(it->second);
        streams_.erase(it);
        // A track queued to follow another is no longer.
        for (auto& [other, s] : streams_)
            s->forget_follower(stream.get());
        publish_locked(); // returns once the mix no longer reads it
    }
    stream->retire();
    {
        std::lock_guard lock(device_syncs_mutex_);
        std::erase_if(device_syncs_, [handle](const DeviceSync& s) { return s.handle == handle; });
    }
    return true; // `stream` is destroyed here, outside the lock
}

bool Engine::set_next(HSTREAM handle, HSTREAM next) {
    auto current = find(handle);
    auto follower = next ? find(next) : nullptr;
    if (!current || (next && (!follower || follower == current))) return false;
    if (follower) {
        if (follower->activity() != BASS_ACTIVE_STOPPED) return false;
        follower->prepare(); // its decoder thread starts outside the table's lock
    }
    std::lock_guard lock(streams_mutex_);
    // Either may have been freed meanwhile.
    if (!streams_.count(handle) || (next && !streams_.count(next))) return false;
    current->set_follower(std::move(follower));
    return true;
}

std::shared_ptr<Stream> Engine::find(DWORD handle) const {
    std::lock_guard lock(streams_mutex_);
    auto it = streams_.find(handle);
    return it == streams_.end() ? nullptr : it->second;
}

HSYNC Engine::add_end_sync(DWORD handle, SYNCPROC* proc, void* user) {
    auto stream = find(handle);
    if (!stream || !proc) return 0;
    const HSYNC sync = next_sync_++;
    stream->add_end_sync(sync, proc, user);
    return sync;
}

HSYNC Engine::add_device_sync(DWORD handle, SYNCPROC* proc, void* user) {
    if (!find(handle) || !proc) return 0;
    const HSYNC sync = next_sync_++;
    std::lock_guard lock(device_syncs_mutex_);
    device_syncs_.push_back({handle, sync, proc, user});
    return sync;
}

bool Engine::spectrum(DWORD handle, int size, float* out) {
    Sample frames[Spectrum::kLarge * kChannels];
    // What the desktop plays: as heard, the player's equalizer not in it.
    if (desktop_frames(handle, size, frames)) {
        std::lock_guard lock(spectrum_mutex_);
        spectrum_.magnitudes(size, frames, out, nullptr);
        return true;
    }
    auto stream = find(handle);
    if (!stream) return false;
    stream->capture(size, frames);
    // The pictures show what is heard: the spectrum after the equalizer
    // (before the volume, as the captured frames are).
    float gains[Spectrum::kLarge / 2];
    const bool equalized = equalizer().bin_gains(size, gains);
    std::lock_guard lock(spectrum_mutex_);
    spectrum_.magnitudes(size, frames, out, equalized ? gains : nullptr);
    return true;
}

bool Engine::samples(DWORD handle, int frames, Sample* out) {
    if (desktop_frames(handle, frames, out)) return true;
    auto stream = find(handle);
    if (!stream) return false;
    const PictureFilter filter = equalizer().picture_filter();
    if (filter.count == 0 && filter.level == 1) {
        stream->capture(frames, out);
        return true;
    }
    const std::int64_t first = stream->position_frames();
    std::lock_guard lock(picture_mutex_);
    picture_equalizer_.shape(
        handle, filter, first, frames,
        [&](std::int64_t from, std::int64_t count, Sample* to) {
            stream->capture_at(from, count, to);
        },
        out);
    return true;
}

void Engine::mix(Sample* block, int frames, int delay_frames) {
    const std::size_t samples = std::size_t(frames) * kChannels;
    if (samples > kMixCapacity) { // never: see start()
        std::memset(block, 0, samples * sizeof(Sample));
        return;
    }
    std::fill_n(mix_.get(), samples, 0);
    MixSample* const mixed = mix_.get();
    const auto now = Stream::Clock::now();
    last_mix_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    bool ended = false;
    // Each stream's level and the volume are one factor, applied once.
    const MixLevel level{replay_gain_.load(std::memory_order_relaxed),
                         volume_.load(std::memory_order_relaxed)};
    {
        // The streams as last handed over: no lock of the table's is taken.
        const MixTable::Reading table(mix_table_);
        // Tracks that start in this block right after another's last frame;
        // started once every stream has rendered, so none renders twice.
        constexpr int kMaxJoins = 4;
        Stream::Rendered joins[kMaxJoins];
        int join_count = 0;
        bool playing = false;
        for (const auto& stream : table.streams()) {
            const auto r = stream->render(mixed, scratch_.get(), frames, now, delay_frames, level,
                                          join_count < kMaxJoins);
            playing |= r.playing;
            ended |= r.ended;
            if (r.join) joins[join_count++] = r;
        }
        if (join_count > 0) note_track_start();
        if (playing) {
            last_playing_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
            sound_wanted_.store(false, std::memory_order_relaxed);
        }
        // A track shorter than the rest of the block hands over in turn.
        for (int i = 0; i < join_count; ++i) {
            const auto r =
                joins[i].join->start_joined(mixed, scratch_.get(), frames, joins[i].join_offset,
                                            now, delay_frames, level, join_count < kMaxJoins);
            ended |= r.ended;
            if (r.join) joins[join_count++] = r;
        }
    }
    // One filter bank over the whole mix, so that a join stays exact and the
    // filters run on across it.
    equalizer().process(mixed, frames);
    // The levels were applied to the mix alone: the streams' rings, which the
    // pictures are drawn from, keep the samples as decoded. Clipped once, here.
    ClampToOutput(mixed, block, std::int64_t(samples));
    if (ended) end_signal_.post();
}

void Engine::device_loop() {
    using namespace std::chrono_literals;
    std::unique_lock lock(device_mutex_);
    while (!stopping_) {
        // A lost device is noticed within a quarter of a second, and so is a
        // link that comes; at rest, or while none opens, another look is
        // taken every second. A device that comes or goes, one chosen, or a
        // stream told to play is seen at once.
        const bool watching = machine_.state == DeviceState::Playing ||
                              machine_.state == DeviceState::WaitingForLink ||
                              machine_.state == DeviceState::Opening;
        const bool woken = device_wake_.wait_for(lock, watching ? 250ms : 1000ms, [this] {
            return stopping_.load() || wake_.exchange(false);
        });
        if (stopping_) break;
        // Resting, the server's news matters only once a stream wants sound.
        if (machine_.state == DeviceState::Resting && !sound_wanted_.load()) continue;
        const bool lost = !output_ || output_->lost();
        if (lost) renew_devices_locked();
        const bool retry_due = woken || Stream::Clock::now() - last_try_ >= kRetryEvery;
        step_locked(look_locked(retry_due), lock);
        if (missing_news_locked()) {
            lock.unlock();
            report_device_missing();
            lock.lock();
        }
    }
    Output::release_thread_state();
}

DeviceView Engine::look_locked(bool retry_due) {
    DeviceView view;
    {
        std::lock_guard lock(devices_mutex_);
        if (devices_ && devices_->connected())
            view.server = devices_->any() ? Server::PipeWireSink : Server::PipeWireNoSink;
    }
    if (output_) {
        view.output = output_->lost()     ? OutputNow::Lost
                      : output_->linked() ? OutputNow::Streaming
                                          : OutputNow::Waiting;
        view.open_kind = output_kind_;
        view.sdl_silent = output_kind_ == OutputKind::Sdl && !output_->linked() &&
                          Stream::Clock::now() - output_opened_ >= kSdlFirstBlock;
    }
    view.wanted = sound_wanted_.load();
    // A stream still playing while no device takes its sound (lost, or not
    // linked yet) keeps the device wanted, however long that lasts.
    view.quiet = rest_due() && !stream_playing();
    view.move_due = move_due_locked();
    view.retry_due = retry_due;
    return view;
}

void Engine::step_locked(const DeviceView& view, std::unique_lock<std::mutex>& lock) {
    carry_out(Step(machine_, view), lock);
    // An open is judged at once: linked, waiting for its link, failed, or
    // opened again where another device was chosen meanwhile.
    for (int judged = 0; judged < 3 && machine_.state == DeviceState::Opening; ++judged)
        carry_out(Step(machine_, look_locked(false)), lock);
}

void Engine::carry_out(const DeviceDecision& d, std::unique_lock<std::mutex>& lock) {
    if (d.close && output_) {
        if (d.next == DeviceState::Resting)
            output_.reset(); // everything played has long been heard
        else
            close_output_locked();
    }
    if (d.next == DeviceState::Resting && !resting_) {
        resting_ = true;
        // A stream told to play while the rest was decided found resting_
        // still false and woke nobody: looked at after it was set, it is
        // never missed.
        if (sound_wanted_.load()) wake_ = true;
    } else if (d.next != DeviceState::Resting && resting_) {
        // Woken: the quiet is counted from here.
        resting_ = false;
        last_playing_.store(Stream::Clock::now().time_since_epoch().count());
    }
    if (d.open) {
        last_try_ = Stream::Clock::now();
        open_output_locked(d.kind);
    }
    if (d.report_failure) {
        lock.unlock();
        report_device_failure();
        lock.lock();
    }
}

bool Engine::stream_playing() const {
    std::lock_guard lock(streams_mutex_);
    return std::any_of(streams_.begin(), streams_.end(), [](const auto& entry) {
        return entry.second->activity() == BASS_ACTIVE_PLAYING;
    });
}

bool Engine::rest_due() const {
    constexpr auto kQuietBeforeRest = std::chrono::seconds(2);
    const Stream::Clock::time_point last{
        Stream::Clock::duration(last_playing_.load(std::memory_order_relaxed))};
    return !sound_wanted_.load() && Stream::Clock::now() - last >= kQuietBeforeRest;
}

void Engine::want_sound() {
    // Never waits for the device thread, which may be opening a device.
    sound_wanted_ = true;
    if (!resting_) return;
    wake_ = true;
    device_wake_.notify_all();
}

bool Engine::resting() const {
    return resting_;
}

void Engine::close_output_locked() {
    // Closing the device also ends SDL's audio, so the next open finds the
    // devices and sound server of the moment.
    output_.reset(); // no mix() runs after this
    // What the device held but did not play is lost with it: each stream
    // goes back to the frame that was being heard when the device last
    // asked for a block, the last moment it was surely playing. Frames it
    // took then may be heard twice; none is skipped, however late the loss
    // is noticed. A stream that is not drawn from keeps its place while no
    // device plays.
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(streams_mutex_);
        for (auto& [handle, stream] : streams_)
            streams.push_back(stream);
    }
    const Stream::Clock::time_point last_mix{
        Stream::Clock::duration(last_mix_.load(std::memory_order_relaxed))};
    // A track that has run out and handed over to the next stays ended:
    // playing its last moments again would lay them over the next one.
    std::erase_if(streams, [](const auto& stream) { return stream->handed_over(); });
    std::vector<std::int64_t> heard;
    for (auto& stream : streams)
        heard.push_back(last_mix.time_since_epoch().count() != 0
                            ? stream->position_frames_at(last_mix)
                            : stream->position_frames());
    for (std::size_t i = 0; i < streams.size(); ++i)
        streams[i]->set_position(heard[i]);
}

void Engine::report_device_failure() {
    std::vector<DeviceSync> syncs;
    {
        std::lock_guard lock(device_syncs_mutex_);
        syncs = device_syncs_;
    }
    for (const DeviceSync& s : syncs)
        s.proc(s.sync, s.handle, 0, s.user);
}

void Engine::report_loop() {
    std::vector<EndReport> reports;
    std::vector<std::shared_ptr<Stream>> streams;
    while (true) {
        end_signal_.wait();
        if (stopping_) return;
        {
            std::lock_guard lock(streams_mutex_);
            streams.clear();
            for (auto& [handle, stream] : streams_)
                streams.push_back(stream);
        }
        reports.clear();
        for (auto& stream : streams)
            stream->take_end_reports(reports);
        streams.clear(); // a stream freed meanwhile is destroyed here, not under a lock
        for (const auto& r : reports)
            r.proc(r.sync, r.channel, 0, r.user);
    }
}

} // namespace kelvari::audio
