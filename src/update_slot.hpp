#pragma once
// The one installer download in progress, kept as managed state behind a mutex.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace solvane::shell {

struct UpdateDownload {
    std::optional<std::filesystem::path> file_path;
    std::uint64_t total = 0;     // announced size in bytes, 0 when none was announced
    std::uint64_t received = 0;  // bytes written so far
};

class UpdateSlot {
public:
    UpdateSlot() = default;
    // Moving is only for handing a new slot to the application; the mutex is not moved.
    UpdateSlot(UpdateSlot&& other) noexcept : download_(std::move(other.download_)) {}
    UpdateSlot& operator=(UpdateSlot&&) = delete;

    // Runs `work` with the download while holding the slot's lock.
    template <class Work>
    auto with_download(Work&& work) {
        std::lock_guard lock(mutex_);
        return std::forward<Work>(work)(download_);
    }

private:
    std::mutex mutex_;
    UpdateDownload download_;
};

}  // namespace solvane::shell
