#include "update/update_commands.hpp"

#include <chrono>
#include <thread>

#include "platform/files.hpp"
#include "platform/own_folder.hpp"
#include "platform/process.hpp"
#include "solvane/build_settings.hpp"
#include "textkit/utf8.hpp"
#include "update/chunk_data.hpp"

namespace solvane::shell {
namespace {

using framework::CommandReply;

constexpr std::string_view poisoned_error = "state poisoned";
constexpr std::string_view no_download_error = "no download in progress";

CommandReply error(std::string_view text) {
    return std::unexpected(std::string(text));
}

CommandReply path_reply(const std::filesystem::path& path) {
    return nlohmann::json(textkit::utf8_with_replacement(path.native()));
}

std::string file_name(const UpdateDownload& download) {
    return download.file_path->filename().string();
}

// Starts the verified installer as its kind requires: the held file itself, or a program
// that is handed its path.
std::expected<void, platform::SystemError> start_installer(const platform::HeldFile& file) {
    const InstallerLaunch launch = installer_launch(file.path());
    platform::ProcessSpec spec;
    spec.program = launch.program;
    spec.arguments = launch.arguments;
    spec.input = platform::StreamMode::inherit;
    spec.output = platform::StreamMode::null;
    spec.error = platform::StreamMode::null;
    spec.no_console_window = launch.no_console_window;
    if (launch.program != file.path().string()) {
        return platform::start_with_held_file(file, spec);
    }
    // A downloaded file is not executable; it becomes so only once it is verified.
    if (auto allowed = file.allow_owner_execute(); !allowed) {
        return allowed;
    }
    return platform::start_held_program(file, spec);
}

}  // namespace

nlohmann::ordered_json update_progress_payload(const UpdateProgress& progress) {
    nlohmann::ordered_json payload;
    payload["received"] = progress.received;
    payload["total"] = progress.total;
    payload["percent"] = progress.percent;
    return payload;
}

std::expected<void, framework::Error> emit_update_progress(const framework::ShellHandle& app,
                                                           const UpdateProgress& progress) {
    return app.emit(update_progress_event, update_progress_payload(progress));
}

CommandReply ormel_update_begin(UpdateSlot& slot, std::string_view filename, std::uint64_t total) {
    const auto name = clean_installer_name(filename);
    if (!name) {
        return error("bad installer name");
    }
    if (!installer_kind(*name)) {
        return error("unsupported installer kind");
    }
    // The temporary folder may be shared with other users: the download folder is used only
    // when it is this user's own and no one else may write it, and it stays open, so that
    // nobody can swap the installer between its check and its start.
    auto folder = platform::OwnFolder::open_or_create(platform::temp_folder_location() /
                                                      download_folder_name);
    if (!folder) {
        return error(folder.error().text());
    }
    if (auto made = folder->create_empty_file(*name); !made) {
        return error(made.error().text());
    }
    const std::filesystem::path file = folder->path() / *name;
    auto held_folder = std::make_shared<const platform::OwnFolder>(std::move(*folder));
    const auto recorded = slot.with_download([&](UpdateDownload& download) {
        download = UpdateDownload{file, std::move(held_folder), total, 0};
    });
    if (!recorded) {
        return error(poisoned_error);
    }
    return path_reply(file);
}

CommandReply ormel_update_chunk(const framework::ShellHandle& app, UpdateSlot& slot,
                                std::string_view data) {
    const auto bytes = decode_chunk_data(data);
    if (!bytes) {
        return error("bad base64");
    }
    std::optional<UpdateProgress> progress;
    const auto appended = slot.with_download([&](UpdateDownload& download) -> CommandReply {
        if (!download.file_path) {
            return error(no_download_error);
        }
        if (auto written = download.folder->append_to_file(file_name(download), bytes->view());
            !written) {
            return error(written.error().text());
        }
        download.received += bytes->size();
        progress = update_progress(download.received, download.total);
        return nlohmann::json(download.received);
    });
    if (!appended) {
        return error(poisoned_error);
    }
    if (progress) {
        // A page that cannot be told loses nothing: its next reply carries the count.
        (void)emit_update_progress(app, *progress);
    }
    return *appended;
}

CommandReply ormel_update_install(const framework::ShellHandle& app, UpdateSlot& slot,
                                  const platform::TrustedPublisher& publisher) {
    const auto copied = slot.with_download([](const UpdateDownload& download) { return download; });
    if (!copied) {
        return error(poisoned_error);
    }
    const UpdateDownload& download = *copied;
    if (!download.file_path) {
        return error(no_download_error);
    }
    // From here on everything is done to the one file held open: the file whose size was
    // read is the one verified, and the one verified is the one started.
    const auto file = download.folder->hold_file(file_name(download));
    if (!file || file->size() == 0 || file->size() != download.received) {
        return error("incomplete download");
    }
    if (download.total != 0 && download.total != download.received) {
        return error("size mismatch");
    }
    if (!platform::verify_code_signature(*file, publisher)) {
        return error(signature_error);
    }
    if (auto started = start_installer(*file); !started) {
        return error("Failed to start installer: " + started.error().text());
    }
    std::thread([app] { exit_after_install(app); }).detach();
    return path_reply(file->path());
}

void exit_after_install(const framework::ShellHandle& app) {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    if (!app.exit(0)) {
        app.exit_process(0);
    }
}

platform::TrustedPublisher configured_publisher() {
    return {build::installer_publisher, build::installer_public_key};
}

namespace commands {
namespace {

// The slot the setup step made. It is looked up after the arguments, which cannot change what a
// call sees: the slot exists before any call arrives.
std::shared_ptr<UpdateSlot> update_slot(const framework::CommandCall& call) {
    return call.app().state<UpdateSlot>();
}

}  // namespace

void update_begin(framework::CommandCall& call) {
    auto read = call.arguments<std::string, std::optional<std::uint64_t>>("filename", "total");
    if (!read) {
        call.reject(std::move(read.error()));
        return;
    }
    const auto& [filename, total] = *read;
    const auto slot = update_slot(call);
    if (!slot) {
        call.reject(std::string(poisoned_error));
        return;
    }
    call.reply(ormel_update_begin(*slot, filename, total.value_or(0)));
}

void update_chunk(framework::CommandCall& call) {
    auto data = call.required_string_view("data");
    if (!data) {
        call.reject(std::move(data.error()));
        return;
    }
    const auto slot = update_slot(call);
    if (!slot) {
        call.reject(std::string(poisoned_error));
        return;
    }
    call.reply(ormel_update_chunk(call.app(), *slot, *data));
}

void update_install(framework::CommandCall& call) {
    const auto slot = update_slot(call);
    if (!slot) {
        call.reject(std::string(poisoned_error));
        return;
    }
    call.reply(ormel_update_install(call.app(), *slot, configured_publisher()));
}

}  // namespace commands
}  // namespace solvane::shell
