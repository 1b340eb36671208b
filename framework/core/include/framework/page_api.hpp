#pragma once
#include <string_view>

namespace framework {

// The framework's global page-API script: one function expression whose result becomes the
// page's global page-API object (core.invoke, event.listen, ...). Applications switch it on by
// putting it into AppContext::global_api_scripts.
std::string_view global_api_script();

}  // namespace framework
