#include "signin/signout_marker.hpp"

namespace solvane::signin {

bool raise_last_seen_signout(std::int64_t stamp) {
    std::int64_t seen = last_seen_signout.load();
    while (stamp > seen) {
        // On failure `seen` is reloaded with what another thread stored meanwhile.
        if (last_seen_signout.compare_exchange_weak(seen, stamp)) {
            return true;
        }
    }
    return false;
}

}  // namespace solvane::signin
