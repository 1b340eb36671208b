// One contender of the device-lock stress test: takes and releases the lock many times from
// several threads and, while holding it, checks that nobody else is inside.
//
// usage: signin_lock_stress_worker DIR ITERATIONS THREADS
// Inside the locked section it creates DIR/witness exclusively (an existing witness means two
// holders at once), adds one to the number in DIR/count, and removes the witness.
// Exit status: 0 when every round ran alone, 2 on an overlap, 3 when the lock was not taken.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "signin/device_lock.hpp"

namespace {

std::atomic<int> failure{0};

void contend(const std::filesystem::path& dir, int iterations) {
    const auto witness = dir / "witness";
    const auto count = dir / "count";
    for (int i = 0; i < iterations && failure.load() == 0; ++i) {
        auto lock = solvane::signin::acquire_device_lock(dir, std::chrono::seconds(120));
        if (!lock) {
            failure.store(3);
            return;
        }
        const int fd = open(witness.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            failure.store(2);
            return;
        }
        close(fd);
        long value = 0;
        {
            std::ifstream in(count);
            in >> value;
        }
        {
            std::ofstream out(count, std::ios::trunc);
            out << value + 1;
        }
        unlink(witness.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR ITERATIONS THREADS\n", argv[0]);
        return 64;
    }
    const std::filesystem::path dir = argv[1];
    const int iterations = std::atoi(argv[2]);
    const int thread_count = std::atoi(argv[3]);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(std::max(thread_count, 0)));
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back(contend, dir, iterations);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return failure.load();
}
