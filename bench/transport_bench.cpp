// The command transport's round trip against a bare custom scheme, in the same webview and run:
// an inline command that answers at once, and a scheme handler that answers at once. Prints
// both medians (microseconds per round trip) and their ratio; the goal is a ratio of at most
// 1.2. Needs an X display: bash tools/test-session.sh build/<dir>/bench/transport_bench
#include <cstdio>
#include <string>

#include "embedded/transport_bench_page_br.hpp"
#include "framework/acl.hpp"
#include "framework/app.hpp"
#include "framework/command.hpp"
#include "framework/core_catalogs.hpp"
#include "framework/page_api.hpp"

namespace {

using json = nlohmann::json;
using namespace std::string_view_literals;

constexpr std::array commands{"bench_noop"sv, "bench_done"sv};

framework::AppContext bench_context() {
    framework::AppContext context;
    context.config.identifier = "org.example.transportbench";
    context.config.with_global_api = true;
    context.global_api_scripts =
        std::vector<std::string>{std::string(framework::global_api_script())};
    const auto& page = solvane::embedded::transport_bench_page_br;
    context.assets = framework::AssetTable(
        {{"/transport_bench.html", std::span<const std::uint8_t>(page.data(), page.size())}});
    context.catalogs.emplace(std::string(framework::app_catalog_name),
                             framework::command_catalog(commands));
    framework::AccessGrant grant{.allow_local = true,
                                 .remote_patterns = {},
                                 .window_patterns = {"bench"},
                                 .webview_patterns = {},
                                 .permissions = {}};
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

bool handle(framework::CommandCall& call) {
    if (call.command() == "bench_noop") {
        call.resolve(nullptr);
        return true;
    }
    if (call.command() == "bench_done") {
        const json& results = std::get<json>(call.args());
        const double ours = results.value("framework_us", 0.0);
        const double bare = results.value("bare_us", 0.0);
        std::printf("transport round trip, median of %d batches of %d calls:\n",
                    results.value("batches", 0), results.value("size", 0));
        std::printf("  framework command  %8.1f us\n", ours);
        std::printf("  bare scheme        %8.1f us\n", bare);
        std::printf("  ratio              %8.2f   (goal <= 1.20)\n", bare > 0 ? ours / bare : 0.0);
        std::fflush(stdout);
        call.resolve(nullptr);
        call.app().exit(0);
        return true;
    }
    return false;
}

}  // namespace

int main() {
    framework::AppBuilder builder;
    builder.context(bench_context())
        .invoke_handler(handle)
        .uri_scheme("bench",
                    [](const framework::SchemeRequest& request) {
                        framework::SchemeResponse response;
                        response.content_type = "application/json";
                        response.body = "null";
                        response.headers.emplace_back("Access-Control-Allow-Origin",
                                                      request.header("Origin"));
                        return response;
                    })
        .setup([](const framework::ShellHandle& app) -> std::expected<void, framework::Error> {
            framework::WindowSpec spec;
            spec.label = "bench";
            spec.title = "transport bench";
            spec.address = framework::EmbeddedPage{"transport_bench.html"};
            auto window = app.build_window(std::move(spec));
            if (!window) {
                return std::unexpected(window.error());
            }
            return {};
        });
    auto status = builder.run();
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().message.c_str());
        return 1;
    }
    return *status;
}
