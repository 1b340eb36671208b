#pragma once
// The embedded front-end assets, served on the framework's local scheme.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct EmbeddedAsset {
    std::string_view path;                 // exact key, e.g. "/index.html"
    std::span<const std::uint8_t> brotli;  // stored bytes, Brotli-compressed
};

// An exact-match table over compiled-in, Brotli-compressed assets. The bytes are borrowed.
class AssetTable {
public:
    AssetTable() = default;
    explicit AssetTable(std::vector<EmbeddedAsset> assets);

    // The decompressed bytes of the asset at exactly `path`, or nothing.
    std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
    // The stored (compressed) bytes, or nothing.
    std::optional<std::span<const std::uint8_t>> stored(std::string_view path) const;
    std::size_t size() const { return assets_.size(); }

    // Content-security-policy hashes; this table carries none.
    const std::vector<std::string>& global_csp_hashes() const { return global_csp_hashes_; }

private:
    std::vector<EmbeddedAsset> assets_;  // sorted by path
    std::vector<std::string> global_csp_hashes_;
};

// MIME type for an asset path by its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace framework
