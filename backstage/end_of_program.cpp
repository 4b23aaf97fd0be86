#include "end_of_program.h"

#include "audio_library.h"
#include "background_job.h"

#include <thread>

namespace kelvari::backstage {

int ThreadsStillOut(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    WaitForJobs(deadline);
    // The engine waited for its own when it stopped; what is left stays left.
    while (KELVARI_ThreadsLetGo() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return JobsStillOut() + int(KELVARI_ThreadsLetGo());
}

} // namespace kelvari::backstage
