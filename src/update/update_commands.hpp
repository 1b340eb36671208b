#pragma once
// The installer hand-over: the panel announces a download, sends it in base64 pieces with a
// progress event after each, and asks for the verified installer to be started, after which
// the application exits.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "framework/command.hpp"
#include "platform/code_signature.hpp"
#include "update/update_rules.hpp"
#include "update/update_slot.hpp"

namespace solvane::shell {

inline constexpr std::string_view update_progress_event = "ormel://update-progress";
// The folder inside the temporary folder that downloads are written to.
inline constexpr std::string_view download_folder_name = "ormel-update";
inline constexpr std::string_view signature_error =
    "the installer's signature could not be verified";

// The compact payload of the progress event, its keys in their fixed order.
nlohmann::ordered_json update_progress_payload(const UpdateProgress& progress);

// Emits the progress event to every webview; the framework's result.
std::expected<void, framework::Error> emit_update_progress(const framework::ShellHandle& app,
                                                           const UpdateProgress& progress);

// The steps of the three commands once their arguments are taken.
framework::CommandReply ormel_update_begin(UpdateSlot& slot, std::string_view filename,
                                           std::uint64_t total);
framework::CommandReply ormel_update_chunk(const framework::ShellHandle& app, UpdateSlot& slot,
                                           std::string_view data);
framework::CommandReply ormel_update_install(const framework::ShellHandle& app, UpdateSlot& slot,
                                             const platform::TrustedPublisher& publisher);

// The exit thread's body: 900 ms after an installer started, the application exits with 0, at
// once when its event loop is already gone.
void exit_after_install(const framework::ShellHandle& app);

// The publisher every installer must be signed by, as the build names it.
platform::TrustedPublisher configured_publisher();

namespace commands {
void update_begin(framework::CommandCall& call);
void update_chunk(framework::CommandCall& call);
void update_install(framework::CommandCall& call);
}  // namespace commands

}  // namespace solvane::shell
