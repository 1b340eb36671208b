// The entry point of every GoogleTest program. A skipped case must not pass unnoticed: the
// program then exits with skipped_exit_code (the test registration tells ctest it means
// "skipped"), appends each skip and its reason to the file SOLVANE_SKIP_LOG names, and fails
// outright when SOLVANE_NO_SKIP=1, as CI sets it, since there every part a test needs is present.
// SOLVANE_SKIP_ALLOWED lists, separated by colons, the cases (Suite.Case) that may skip even
// then: those the system under test cannot run at all, whatever is installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Also in tests/CMakeLists.txt and tests/windows/CMakeLists.txt (SKIP_RETURN_CODE).
constexpr int skipped_exit_code = 77;

struct Skip {
    std::string test;    // Suite.Case
    std::string reason;  // the skip's message, on one line
};

// The message of a skip, which GoogleTest keeps as "Skipped\n<reason>" when one was given.
std::string reason_of(const testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const auto& part = result.GetTestPartResult(i);
        if (!part.skipped()) {
            continue;
        }
        std::string text = part.message();
        if (std::string_view(text).starts_with("Skipped\n")) {
            text.erase(0, std::string_view("Skipped\n").size());
        }
        for (char& c : text) {
            if (c == '\n' || c == '\t' || c == '\r') {
                c = ' ';
            }
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text;
    }
    return {};
}

std::vector<Skip> skipped_cases(const testing::UnitTest& unit) {
    std::vector<Skip> skips;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        const std::string suite_reason = reason_of(suite.ad_hoc_test_result());
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!info.should_run() || !info.result()->Skipped()) {
                continue;
            }
            std::string reason = reason_of(*info.result());
            if (reason.empty()) {
                reason = suite_reason.empty() ? "no reason given" : suite_reason;
            }
            skips.push_back({std::string(suite.name()) + "." + info.name(), std::move(reason)});
        }
    }
    return skips;
}

// One line per skip: program, case and reason, separated by tabs.
void log_skips(const char* log_path, std::string_view program, const std::vector<Skip>& skips) {
    std::ostringstream lines;
    for (const auto& skip : skips) {
        lines << program << '\t' << skip.test << '\t' << skip.reason << '\n';
    }
    // Programs run side by side append to the same log: each writes its lines at once.
    std::ofstream(log_path, std::ios::app | std::ios::binary) << lines.str() << std::flush;
}

bool skips_forbidden() {
    const char* value = std::getenv("SOLVANE_NO_SKIP");
    return value != nullptr && std::string_view(value) == "1";
}

bool skip_allowed(std::string_view test) {
    const char* value = std::getenv("SOLVANE_SKIP_ALLOWED");
    std::string_view allowed = value != nullptr ? value : "";
    while (!allowed.empty()) {
        const auto colon = allowed.find(':');
        if (allowed.substr(0, colon) == test) {
            return true;
        }
        allowed = colon == std::string_view::npos ? "" : allowed.substr(colon + 1);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const bool failed = RUN_ALL_TESTS() != 0;
    const auto skips = skipped_cases(*testing::UnitTest::GetInstance());
    const std::string program = std::filesystem::path(argv[0]).stem().string();
    if (const char* log_path = std::getenv("SOLVANE_SKIP_LOG"); log_path && !skips.empty()) {
        log_skips(log_path, program, skips);
    }
    if (failed) {
        return EXIT_FAILURE;
    }
    if (skips.empty()) {
        return EXIT_SUCCESS;
    }
    if (skips_forbidden()) {
        const auto forbidden =
            std::ranges::find_if(skips, [](const Skip& skip) { return !skip_allowed(skip.test); });
        if (forbidden != skips.end()) {
            std::cerr << program << ": " << forbidden->test << " skipped (" << forbidden->reason
                      << "), and SOLVANE_NO_SKIP=1 makes a skip fail\n";
            return EXIT_FAILURE;
        }
    }
    return skipped_exit_code;
}
