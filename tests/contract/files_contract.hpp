#pragma once
// What every form's file-contract tests share: a private folder of its own per test, and the
// one step each form makes in its own way, a symbolic link.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace solvane::platform::contract {

// Makes `link` a symbolic link to `target` (which need not exist); false where this system
// makes none here. Each form's test file defines it.
bool make_symbolic_link(const std::filesystem::path& link, const std::filesystem::path& target);

// Each test gets an empty private folder in the temporary folder, removed afterwards.
class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto temp = temp_folder();
        ASSERT_TRUE(temp) << temp.error().describe();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = *temp / (std::string("solvane-files-") + std::to_string(current_process_id()) + "-" +
                        info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir_);
        auto made = create_private_directory(dir_);
        ASSERT_TRUE(made) << made.error().describe();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
};

}  // namespace solvane::platform::contract
