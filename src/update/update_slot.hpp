#pragma once
// The one installer download in progress, kept as managed state behind a mutex that remembers
// a holder that failed while holding it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/own_folder.hpp"

namespace solvane::shell {

struct UpdateDownload {
    std::optional<std::filesystem::path> file_path;  // the full path, as replied
    // The download folder as it was checked when the download began: every later step works
    // in it, on the file of file_path's name.
    std::shared_ptr<const platform::OwnFolder> folder;
    std::uint64_t total = 0;     // announced size in bytes, 0 when none was announced
    std::uint64_t received = 0;  // bytes written so far
};

// The slot's lock was left by a holder that failed while holding it: its download may be half
// changed, so no one works on it any more.
struct SlotPoisoned {};

class UpdateSlot {
public:
    UpdateSlot() = default;
    // Moving is only for handing a new slot to the application; the mutex is not moved.
    UpdateSlot(UpdateSlot&& other) noexcept
        : download_(std::move(other.download_)), poisoned_(other.poisoned_) {}
    UpdateSlot& operator=(UpdateSlot&&) = delete;

    // Runs `work` with the download while holding the slot's lock and gives its result, or
    // SlotPoisoned without running it when an earlier holder failed. A `work` that leaves by
    // an exception poisons the slot.
    template <class Work>
    auto with_download(Work&& work)
        -> std::expected<std::invoke_result_t<Work, UpdateDownload&>, SlotPoisoned> {
        std::lock_guard lock(mutex_);
        if (poisoned_) {
            return std::unexpected(SlotPoisoned{});
        }
        PoisonUnlessFinished guard{poisoned_};
        if constexpr (std::is_void_v<std::invoke_result_t<Work, UpdateDownload&>>) {
            std::forward<Work>(work)(download_);
            guard.finished = true;
            return {};
        } else {
            auto result = std::forward<Work>(work)(download_);
            guard.finished = true;
            return result;
        }
    }

    bool poisoned() {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }

private:
    struct PoisonUnlessFinished {
        explicit PoisonUnlessFinished(bool& flag) : poisoned(flag) {}
        bool& poisoned;
        bool finished = false;
        PoisonUnlessFinished(const PoisonUnlessFinished&) = delete;
        PoisonUnlessFinished& operator=(const PoisonUnlessFinished&) = delete;
        ~PoisonUnlessFinished() {
            if (!finished) {
                poisoned = true;
            }
        }
    };

    std::mutex mutex_;
    UpdateDownload download_;
    bool poisoned_ = false;
};

}  // namespace solvane::shell
