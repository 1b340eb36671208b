#pragma once
// The framework's own permission catalogues: "core" and one "core:<family>" per command family.

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "framework/acl.hpp"

namespace framework {

// The ten core catalogues, keyed by catalogue name.
std::map<std::string, PermissionCatalog> core_catalogs();

// "allow-"/"deny-" + the command name with every "_" turned into "-".
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

// A catalogue with the allow- and the deny- permission of each command, and no default set.
PermissionCatalog command_catalog(std::span<const std::string_view> commands);

}  // namespace framework
