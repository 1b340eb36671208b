#include "context/access.hpp"

#include "framework/core_catalogs.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::context {

framework::PermissionCatalog app_catalog() {
    return framework::command_catalog(program_commands);
}

std::map<std::string, framework::PermissionCatalog> all_catalogs() {
    std::map<std::string, framework::PermissionCatalog> catalogs;
    catalogs.emplace(framework::app_catalog_name, app_catalog());
    catalogs.merge(framework::core_catalogs());
    return catalogs;
}

GrantHosts build_hosts() {
    return {std::string(build::home_host), std::string(build::second_host),
            std::string(build::home_domain)};
}

framework::AccessGrant designed_grant(const GrantHosts& hosts) {
    framework::AccessGrant grant{
        .allow_local = true,
        .remote_patterns = {"https://" + hosts.home_host, "https://" + hosts.second_host,
                            "https://*." + hosts.home_domain},
        .window_patterns = {"main", "ormel-battle-*", "private-*"},
        .webview_patterns = {},
        .permissions = {"core:default"},
    };
    for (std::string_view command : program_commands) {
        grant.permissions.push_back(framework::allow_permission_id(command));
    }
    return grant;
}

std::expected<framework::ResolvedGrant, framework::GrantError> build_grant_table(
    const GrantHosts& hosts, const std::map<std::string, framework::PermissionCatalog>& catalogs) {
    return framework::resolve_grant(designed_grant(hosts), catalogs);
}

}  // namespace solvane::context
