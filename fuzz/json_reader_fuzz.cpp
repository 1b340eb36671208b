// The command arguments reader against the JSON library on the same bytes, with the transport's
// depth limit and with a small one that short inputs can pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json_reader.hpp"
#include "json_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::size_t max_depth : {std::size_t{512}, std::size_t{3}}) {
        if (!json_reference::same(framework::detail::read_json(text, max_depth),
                                  json_reference::read(text, max_depth))) {
            std::abort();
        }
    }
    return 0;
}
