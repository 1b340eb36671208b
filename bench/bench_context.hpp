#pragma once
// The application context of a benchmark program: one embedded page, and the given commands
// with the framework's default core set granted to it in the window labelled "bench".
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl.hpp"
#include "framework/app.hpp"
#include "framework/core_catalogs.hpp"
#include "framework/page_api.hpp"
#include "framework/uri_scheme.hpp"

namespace solvane::bench {

// `page_path` is kept as a view: pass a literal. `remote_patterns` admit pages served
// elsewhere than the embedded assets.
inline framework::AppContext bench_context(std::string identifier, std::string_view page_path,
                                           std::span<const std::uint8_t> page,
                                           std::span<const std::string_view> commands,
                                           std::vector<std::string> remote_patterns = {}) {
    framework::AppContext context;
    context.config.identifier = std::move(identifier);
    context.config.with_global_api = true;
    context.global_api_scripts =
        std::vector<std::string>{std::string(framework::global_api_script())};
    context.assets = framework::AssetTable({{page_path, page}});
    context.catalogs.emplace(std::string(framework::app_catalog_name),
                             framework::command_catalog(commands));
    context.catalogs.merge(framework::core_catalogs());
    framework::AccessGrant grant{.allow_local = true,
                                 .remote_patterns = std::move(remote_patterns),
                                 .window_patterns = {"bench"},
                                 .webview_patterns = {},
                                 .permissions = {"core:default"}};
    for (std::string_view command : commands) {
        grant.permissions.push_back(framework::allow_permission_id(command));
    }
    auto resolved = framework::resolve_grant(grant, context.catalogs);
    if (!resolved) {
        std::fprintf(stderr, "the bench grant does not resolve\n");
        std::exit(2);
    }
    context.granted_commands = std::move(resolved->granted);
    return context;
}

// Builds the window "bench" on the embedded page (its path) or on an address.
inline std::expected<void, framework::Error> open_bench_window(const framework::ShellHandle& app,
                                                               std::string title,
                                                               framework::WindowAddress address) {
    framework::WindowSpec spec;
    spec.label = "bench";
    spec.title = std::move(title);
    spec.address = std::move(address);
    auto window = app.build_window(std::move(spec));
    if (!window) {
        return std::unexpected(window.error());
    }
    return {};
}

// The bare scheme's answer to `request`: `body` as JSON, readable by the requesting page.
inline framework::SchemeResponse bare_reply(const framework::SchemeRequest& request,
                                            std::string body) {
    framework::SchemeResponse response;
    response.content_type = "application/json";
    response.body = std::move(body);
    response.headers.emplace_back("Access-Control-Allow-Origin", request.header("Origin"));
    return response;
}

// Runs the bench application: its exit code, or 1 when it cannot run.
inline int run_bench(framework::AppBuilder& builder) {
    auto status = builder.run();
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().message.c_str());
        return 1;
    }
    return *status;
}

}  // namespace solvane::bench
