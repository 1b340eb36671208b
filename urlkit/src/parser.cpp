// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser).
//
// Deviations, all without effect on the result:
// - no state override, no encoding other than UTF-8, and validation errors are not reported;
// - the state machine walks UTF-8 code units instead of code points. Every test it makes is on
//   ASCII, and bytes of multi-byte sequences are >= 0x80 and in every percent-encode set, so
//   encoding them one by one gives the UTF-8 percent-encoding of their code point;
// - the query is percent-encoded as it is read instead of buffered first;
// - where a state would only append code points one by one (path, query, fragment, authority,
//   host), it takes the whole run up to the next code point it reacts to in one step.

#include <string>
#include <string_view>

#include "code_points.hpp"
#include "host.hpp"
#include "textkit/percent.hpp"
#include "textkit/utf8.hpp"
#include "urlkit/url.hpp"

namespace urlkit {
namespace {

// Outside the range 0 to 255, so `c_` can hold either a byte or the end of input.
constexpr int eof = -1;

// https://url.spec.whatwg.org/#windows-drive-letter
constexpr bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && detail::is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
constexpr bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
constexpr bool starts_with_windows_drive_letter(std::string_view s) {
    // The pair must end the text or be followed by a delimiter: "C:" and "C|/x" qualify, "C:x"
    // does not.
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
        return false;
    }
    if (s.size() == 2) {
        return true;
    }
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
constexpr bool is_single_dot_segment(std::string_view s) {
    // The path state compares segments after percent-encoding, which leaves an escape from the
    // input as it was, so the escaped dot has to be recognised in both letter cases.
    return s == "." || detail::equals_ignoring_ascii_case(s, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
constexpr bool is_double_dot_segment(std::string_view s) {
    using detail::equals_ignoring_ascii_case;
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
           equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// https://url.spec.whatwg.org/#special-scheme
constexpr bool is_special_scheme(std::string_view scheme) {
    // The comparison is case-sensitive and relies on scheme_state having lower-cased the scheme.
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

}  // namespace

// Holds the state of one parse. The constructor cleans the input, then run() feeds it to one state
// handler per round until the end has been handled, and moves the result out, so an object is good
// for a single run. The input text and the base are not owned and must outlive it. `input_` may
// view the object's own `repaired_`, so a copied or moved Parser could refer to the old object's
// text.
class Parser {
public:
    Parser(std::string_view input, const Url* base) : base_(base) {
        prepare_input(input);
        // Just a size hint: percent-encoding can grow the buffer beyond the input's length.
        buffer_.reserve(input_.size());
    }

    std::expected<Url, ParseError> run();

private:
    // Names the handler that the next round calls. A handler that sets a new state without calling
    // reprocess() has consumed its code unit.
    enum class State {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };
    // Whether a state handler let the parse go on or ended it with failure.
    enum class Step { go_on, failure };

    void prepare_input(std::string_view input);
    Step run_state();

    // Handlers share one contract: on entry `c_` is the code unit at `pointer_`, or eof past the
    // end, and on return `pointer_` is on the last unit consumed, because run() then adds one.
    Step scheme_start_state();
    Step scheme_state();
    Step no_scheme_state();
    Step special_relative_or_authority_state();
    Step path_or_authority_state();
    Step relative_state();
    Step relative_slash_state();
    Step special_authority_slashes_state();
    Step special_authority_ignore_slashes_state();
    Step authority_state();
    Step host_state();
    Step port_state();
    Step file_state();
    Step file_slash_state();
    Step file_host_state();
    Step path_start_state();
    Step path_state();
    Step opaque_path_state();
    Step query_state();
    Step fragment_state();

    // https://url.spec.whatwg.org/#remaining: the input after the current code point.
    std::string_view remaining() const {
        // The bounds test matters in the end-of-input round, where substr(pointer_ + 1) would
        // throw.
        return pointer_ < input_.size() ? input_.substr(pointer_ + 1) : std::string_view{};
    }
    // The input from the current code point on.
    std::string_view from_pointer() const {
        return pointer_ < input_.size() ? input_.substr(pointer_) : std::string_view{};
    }
    // "Decrease pointer by 1": the next round reads the same code point again. The pointer is
    // unsigned, so stepping back from 0 wraps and the increment after the round brings it back.
    void reprocess() { --pointer_; }
    // The index of the first code unit from the pointer on for which `stop` holds, or the input's
    // size.
    template <typename Stop>
    std::size_t find_from_pointer(Stop stop) const {
        // Does not move the pointer. If the current unit already stops the search, the result
        // equals `pointer_`.
        std::size_t i = pointer_;
        while (i < input_.size() && !stop(input_[i])) {
            ++i;
        }
        return i;
    }
    // Takes the code units from the pointer up to `end` (exclusive) as consumed: the next round
    // reads the one at `end`.
    std::string_view consume_until(std::size_t end) {
        const std::string_view run = input_.substr(pointer_, end - pointer_);
        // One short of `end`, since run() increments after the round. With the pointer at 3 and
        // `end` at 7, units 3 to 6 are returned and the next round reads 7. `end` has to be past
        // the current unit for the parse to advance, so callers handle stopping units first.
        pointer_ = end - 1;
        return run;
    }
    // The scheme and `special_` are set together here, so the flag cannot go stale. Code that
    // tests for slashes depends on it.
    void set_scheme(std::string_view scheme) {
        url_.scheme_ = scheme;
        special_ = is_special_scheme(scheme);
    }
    // Takes an int so that it accepts `c_` as well as a char; eof matches neither slash.
    bool is_special_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
    // https://url.spec.whatwg.org/#shorten-a-urls-path
    void shorten_path();
    Step set_host_from_buffer();
    void copy_authority_from_base();

    std::string repaired_;  // holds the input when it needed tab/newline removal or UTF-8 repair
    // Views the caller's text or `repaired_`, as prepare_input decides.
    std::string_view input_;
    // Null when parsing without a base. The relative states dereference it unchecked, as they are
    // entered only when there is one.
    const Url* base_;
    Url url_;
    bool special_ = false;
    State state_ = State::scheme_start;
    // Scratch text passed through the states in turn: scheme, credentials, host, port digits, then
    // the current path segment. Each user leaves it empty for the next, except file_host_state
    // when it finds a drive letter.
    std::string buffer_;
    bool at_sign_seen_ = false;
    // True between '[' and ']' of a host, where a colon belongs to the address and does not start
    // a port.
    bool inside_brackets_ = false;
    // A member rather than a local because credentials may arrive in several pieces when the
    // authority holds more than one '@'.
    bool password_token_seen_ = false;
    // Index into `input_`. It equals the input's size in the end-of-input round and may briefly
    // wrap below 0 between rounds.
    std::size_t pointer_ = 0;
    int c_ = eof;
};

// Points `input_` at text that is trimmed, free of tabs and newlines, and valid UTF-8. The state
// handlers rely on all three. It copies only when something inside the text has to change.
void Parser::prepare_input(std::string_view input) {
    // Strip leading and trailing C0 controls and spaces.
    while (!input.empty() && detail::is_c0_control_or_space(input.front())) {
        input.remove_prefix(1);
    }
    while (!input.empty() && detail::is_c0_control_or_space(input.back())) {
        input.remove_suffix(1);
    }
    // One branch-free pass finds whether a copy is needed in the common case (ASCII, no tabs).
    bool has_tab_or_newline = false;
    // Collects the bits of all bytes: it stays below 0x80 exactly when the whole input is ASCII,
    // and then the UTF-8 check is skipped.
    unsigned char high_bits = 0;
    for (char c : input) {
        has_tab_or_newline |= detail::is_ascii_tab_or_newline(c);
        high_bits |= static_cast<unsigned char>(c);
    }
    const bool valid = high_bits < 0x80 || textkit::is_valid_utf8(input);
    if (!has_tab_or_newline && valid) {
        // No copy is made here, so the caller's text must stay alive until run() returns.
        input_ = input;
        return;
    }
    std::string stripped;
    if (has_tab_or_newline) {
        stripped.reserve(input.size());
        for (char c : input) {
            if (!detail::is_ascii_tab_or_newline(c)) {
                stripped.push_back(c);
            }
        }
    } else {
        stripped = input;
    }
    if (valid) {
        // Removing whole ASCII characters from valid UTF-8 leaves it valid, so no repair is
        // needed.
        repaired_ = std::move(stripped);
    } else {
        repaired_.reserve(stripped.size() + 8);
        textkit::append_utf8_replacing_errors(repaired_, stripped);
    }
    // Set last, because a later change to `repaired_` could invalidate the view.
    input_ = repaired_;
}

// Runs one handler per round, including a round with eof even for empty input. That extra round is
// where handlers flush what they have buffered, such as the last path segment.
std::expected<Url, ParseError> Parser::run() {
    for (;;) {
        // Without the unsigned cast, byte 0xFF could become -1 on platforms with signed char and
        // be taken for eof.
        c_ = pointer_ < input_.size() ? static_cast<unsigned char>(input_[pointer_]) : eof;
        if (run_state() == Step::failure) {
            return std::unexpected(ParseError::failure);
        }
        // Tested after the handler, not before it, since a handler may have stepped back. A
        // reprocess() at the end leaves the pointer elsewhere, so the new state gets its own eof
        // round.
        if (pointer_ == input_.size()) {
            break;
        }
        ++pointer_;
    }
    return std::move(url_);
}

Parser::Step Parser::run_state() {
    switch (state_) {
        case State::scheme_start:
            return scheme_start_state();
        case State::scheme:
            return scheme_state();
        case State::no_scheme:
            return no_scheme_state();
        case State::special_relative_or_authority:
            return special_relative_or_authority_state();
        case State::path_or_authority:
            return path_or_authority_state();
        case State::relative:
            return relative_state();
        case State::relative_slash:
            return relative_slash_state();
        case State::special_authority_slashes:
            return special_authority_slashes_state();
        case State::special_authority_ignore_slashes:
            return special_authority_ignore_slashes_state();
        case State::authority:
            return authority_state();
        case State::host:
            return host_state();
        case State::port:
            return port_state();
        case State::file:
            return file_state();
        case State::file_slash:
            return file_slash_state();
        case State::file_host:
            return file_host_state();
        case State::path_start:
            return path_start_state();
        case State::path:
            return path_state();
        case State::opaque_path:
            return opaque_path_state();
        case State::query:
            return query_state();
        case State::fragment:
            return fragment_state();
    }
    return Step::failure;
}

// https://url.spec.whatwg.org/#scheme-start-state
Parser::Step Parser::scheme_start_state() {
    // Empty input takes the other branch as well, so it is resolved against the base, or fails
    // without one.
    if (detail::is_ascii_alpha(c_)) {
        buffer_.push_back(detail::to_ascii_lower(static_cast<char>(c_)));
        state_ = State::scheme;
    } else {
        state_ = State::no_scheme;
        reprocess();
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#scheme-state
Parser::Step Parser::scheme_state() {
    if (detail::is_ascii_alphanumeric(c_) || c_ == '+' || c_ == '-' || c_ == '.') {
        buffer_.push_back(detail::to_ascii_lower(static_cast<char>(c_)));
        return Step::go_on;
    }
    if (c_ == ':') {
        set_scheme(buffer_);
        buffer_.clear();
        // "file" is special too, so it has to be tested before the general special cases.
        if (url_.scheme_ == "file") {
            state_ = State::file;
        } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state_ = State::special_relative_or_authority;
        } else if (special_) {
            state_ = State::special_authority_slashes;
        } else if (remaining().starts_with('/')) {
            state_ = State::path_or_authority;
            // Skips the slash just seen, so for "a:/b" the next state reads 'b'.
            ++pointer_;
        } else {
            // An opaque path is stored as a single element, and opaque_path_state appends to it,
            // so it must exist beforehand.
            url_.path_.assign(1, std::string{});
            url_.opaque_path_ = true;
            state_ = State::opaque_path;
        }
        return Step::go_on;
    }
    // Not a scheme after all: start over from the first code point without one.
    buffer_.clear();
    state_ = State::no_scheme;
    // Wraps to the largest value, and the increment in run() brings it to 0. "foo/bar" gets here
    // at the slash and is read again from 'f'.
    pointer_ = static_cast<std::size_t>(-1);
    return Step::go_on;
}

// https://url.spec.whatwg.org/#no-scheme-state
Parser::Step Parser::no_scheme_state() {
    // Without a base there is nothing to resolve against, and a base with an opaque path accepts
    // nothing but a fragment.
    if (base_ == nullptr || (base_->opaque_path_ && c_ != '#')) {
        return Step::failure;
    }
    if (base_->opaque_path_ && c_ == '#') {
        set_scheme(base_->scheme_);
        url_.path_ = base_->path_;
        url_.opaque_path_ = true;
        url_.query_ = base_->query_;
        url_.fragment_.emplace();
        state_ = State::fragment;
    } else if (base_->scheme_ != "file") {
        state_ = State::relative;
        reprocess();
    } else {
        state_ = State::file;
        reprocess();
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
Parser::Step Parser::special_relative_or_authority_state() {
    // Two slashes after the scheme announce an authority of its own. Anything else is relative to
    // the base although a scheme was given.
    if (c_ == '/' && remaining().starts_with('/')) {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
    } else {
        state_ = State::relative;
        reprocess();
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#path-or-authority-state
Parser::Step Parser::path_or_authority_state() {
    // Entered after "scheme:/", so a slash here is the second one. Otherwise the first slash has
    // opened the path, and the current unit belongs to its first segment.
    if (c_ == '/') {
        state_ = State::authority;
    } else {
        state_ = State::path;
        reprocess();
    }
    return Step::go_on;
}

// Requires a base. Path and query are left to the caller, as they depend on the kind of reference.
void Parser::copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.host_kind_ = base_->host_kind_;
    url_.port_ = base_->port_;
}

// https://url.spec.whatwg.org/#relative-state
Parser::Step Parser::relative_state() {
    // Must come before the slash test, which treats a backslash as a slash only for special
    // schemes.
    set_scheme(base_->scheme_);
    if (is_special_slash(c_)) {
        state_ = State::relative_slash;
        return Step::go_on;
    }
    // Starts from the base and replaces what the reference overrides. Against "/a/b?q", empty
    // input keeps path and query, "?x" replaces the query, and "c" gives "/a/c" without a query.
    copy_authority_from_base();
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c_ == '?') {
        // Creates a present but empty query, so a bare "?" differs from having none.
        url_.query_.emplace();
        state_ = State::query;
    } else if (c_ == '#') {
        url_.fragment_.emplace();
        state_ = State::fragment;
    } else if (c_ != eof) {
        url_.query_.reset();
        shorten_path();
        state_ = State::path;
        reprocess();
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#relative-slash-state
Parser::Step Parser::relative_slash_state() {
    // A second slash brings a new authority. With just one, the base's authority is kept, and its
    // path is not copied, so the new path starts at the root.
    if (special_ && (c_ == '/' || c_ == '\\')) {
        state_ = State::special_authority_ignore_slashes;
    } else if (c_ == '/') {
        state_ = State::authority;
    } else {
        copy_authority_from_base();
        state_ = State::path;
        reprocess();
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
Parser::Step Parser::special_authority_slashes_state() {
    // Missing slashes are tolerated: "http:x" and "http:/x" both arrive at host x. The pointer
    // moves past the second slash if both are present, otherwise the current unit is read again.
    if (c_ == '/' && remaining().starts_with('/')) {
        ++pointer_;
    } else {
        reprocess();
    }
    state_ = State::special_authority_ignore_slashes;
    return Step::go_on;
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
Parser::Step Parser::special_authority_ignore_slashes_state() {
    if (c_ != '/' && c_ != '\\') {
        state_ = State::authority;
        reprocess();
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#authority-state
Parser::Step Parser::authority_state() {
    // What has been buffered turns out to be credentials. Whether a later '@' follows is not known
    // yet, so the text is moved out now and the buffer starts again as a possible host.
    if (c_ == '@') {
        if (at_sign_seen_) {
            // An earlier '@' was part of the credentials after all. For "a@b@h" the user name
            // becomes "a", then "a%40b", and the host is h.
            buffer_.insert(0, "%40");
        }
        at_sign_seen_ = true;
        for (char code_unit : buffer_) {
            // The first colon separates user name and password and is dropped. Later ones are
            // encoded into the password: "a:b:c@" gives "a" and "b%3Ac".
            if (code_unit == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
            textkit::utf8_percent_encode(target, static_cast<unsigned char>(code_unit),
                                         textkit::userinfo_percent_encode_set);
        }
        buffer_.clear();
    } else if (c_ == eof || is_special_slash(c_) || c_ == '?' || c_ == '#') {
        if (at_sign_seen_ && buffer_.empty()) {
            return Step::failure;
        }
        pointer_ -= buffer_.size() + 1;
        buffer_.clear();
        state_ = State::host;
    } else {
        const std::size_t end = find_from_pointer(
            [this](char c) { return c == '@' || is_special_slash(c) || c == '?' || c == '#'; });
        buffer_.append(consume_until(end));
    }
    return Step::go_on;
}

Parser::Step Parser::set_host_from_buffer() {
    // Hosts of non-special schemes are parsed as opaque; an empty buffer is valid for them and
    // gives HostKind::empty.
    auto host = detail::parse_host(buffer_, !special_);
    if (!host) {
        return Step::failure;
    }
    url_.host_ = std::move(host->serialized);
    url_.host_kind_ = host->kind;
    // The port and path states expect an empty buffer.
    buffer_.clear();
    return Step::go_on;
}

// https://url.spec.whatwg.org/#host-state
Parser::Step Parser::host_state() {
    if (c_ == ':' && !inside_brackets_) {
        if (buffer_.empty()) {
            return Step::failure;
        }
        state_ = State::port;
        return set_host_from_buffer();
    }
    if (c_ == eof || is_special_slash(c_) || c_ == '?' || c_ == '#') {
        // The delimiter belongs to the path, query or fragment, so path_start_state has to see it
        // again.
        reprocess();
        if (special_ && buffer_.empty()) {
            return Step::failure;
        }
        state_ = State::path_start;
        return set_host_from_buffer();
    }
    if (c_ == '[') {
        inside_brackets_ = true;
    } else if (c_ == ']') {
        inside_brackets_ = false;
    }
    buffer_.push_back(static_cast<char>(c_));
    // Take the following run of code units this state only appends.
    ++pointer_;
    // Brackets stop the run too, so that each one passes through the code above and updates the
    // flag.
    const std::size_t end = find_from_pointer([this](char c) {
        return c == ':' || c == '[' || c == ']' || is_special_slash(c) || c == '?' || c == '#';
    });
    if (end == pointer_) {
        // No run follows. This undoes the step ahead, and run() moves back onto the stopping unit.
        --pointer_;
    } else {
        buffer_.append(consume_until(end));
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#port-state
Parser::Step Parser::port_state() {
    if (detail::is_ascii_digit(c_)) {
        buffer_.push_back(static_cast<char>(c_));
        return Step::go_on;
    }
    if (c_ == eof || is_special_slash(c_) || c_ == '?' || c_ == '#') {
        if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (char digit : buffer_) {
                port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                // Checking after every digit keeps long input from overflowing, while leading
                // zeros do no harm: "0080" is 80.
                if (port > 65535) {
                    return Step::failure;
                }
            }
            const auto value = static_cast<std::uint16_t>(port);
            if (default_port(url_.scheme_) == value) {
                url_.port_.reset();
            } else {
                url_.port_ = value;
            }
            buffer_.clear();
        }
        state_ = State::path_start;
        reprocess();
        return Step::go_on;
    }
    return Step::failure;
}

// https://url.spec.whatwg.org/#file-state
Parser::Step Parser::file_state() {
    // Needed when a reference without a scheme comes here through a file base. The host is made
    // present but empty until something replaces it.
    set_scheme("file");
    url_.host_.emplace();
    url_.host_kind_ = HostKind::empty;
    if (c_ == '/' || c_ == '\\') {
        state_ = State::file_slash;
        return Step::go_on;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.host_kind_ = base_->host_kind_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c_ == '?') {
            url_.query_.emplace();
            state_ = State::query;
        } else if (c_ == '#') {
            url_.fragment_.emplace();
            state_ = State::fragment;
        } else if (c_ != eof) {
            url_.query_.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
                shorten_path();
            } else {
                url_.path_.clear();
            }
            state_ = State::path;
            reprocess();
        }
        return Step::go_on;
    }
    state_ = State::path;
    reprocess();
    return Step::go_on;
}

// https://url.spec.whatwg.org/#file-slash-state
Parser::Step Parser::file_slash_state() {
    if (c_ == '/' || c_ == '\\') {
        state_ = State::file_host;
        return Step::go_on;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.host_kind_ = base_->host_kind_;
        if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
            is_normalized_windows_drive_letter(base_->path_.front())) {
            url_.path_.push_back(base_->path_.front());
        }
    }
    state_ = State::path;
    reprocess();
    return Step::go_on;
}

// https://url.spec.whatwg.org/#file-host-state
Parser::Step Parser::file_host_state() {
    if (c_ == eof || c_ == '/' || c_ == '\\' || c_ == '?' || c_ == '#') {
        reprocess();
        if (is_windows_drive_letter(buffer_)) {
            // The buffer is kept: the path state takes it as the drive letter segment.
            state_ = State::path;
        } else if (buffer_.empty()) {
            url_.host_.emplace();
            url_.host_kind_ = HostKind::empty;
            state_ = State::path_start;
        } else {
            auto host = detail::parse_host(buffer_, !special_);
            if (!host) {
                return Step::failure;
            }
            if (host->serialized == "localhost") {
                host->serialized.clear();
                host->kind = HostKind::empty;
            }
            url_.host_ = std::move(host->serialized);
            url_.host_kind_ = host->kind;
            buffer_.clear();
            state_ = State::path_start;
        }
        return Step::go_on;
    }
    buffer_.push_back(static_cast<char>(c_));
    return Step::go_on;
}

// https://url.spec.whatwg.org/#path-start-state
Parser::Step Parser::path_start_state() {
    if (special_) {
        state_ = State::path;
        if (c_ != '/' && c_ != '\\') {
            reprocess();
        }
    } else if (c_ == '?') {
        url_.query_.emplace();
        state_ = State::query;
    } else if (c_ == '#') {
        url_.fragment_.emplace();
        state_ = State::fragment;
    } else if (c_ != eof) {
        state_ = State::path;
        if (c_ != '/') {
            reprocess();
        }
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#path-state
Parser::Step Parser::path_state() {
    // A delimiter closes the buffered segment, and the end of input counts as one. The segment is
    // resolved here, so dot segments are never stored.
    if (c_ == eof || is_special_slash(c_) || c_ == '?' || c_ == '#') {
        const bool ends_in_slash = is_special_slash(c_);
        if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!ends_in_slash) {
                // A final dot segment leaves a trailing slash: "/a/b/.." is shortened to "a" and
                // then gets an empty segment, making "/a/". If a slash follows, the next segment
                // takes that place.
                url_.path_.emplace_back();
            }
        } else if (is_single_dot_segment(buffer_)) {
            if (!ends_in_slash) {
                url_.path_.emplace_back();
            }
        } else {
            // Only the first segment of a file path can be a drive letter. "C|" is stored as "C:",
            // the form that shorten_path later recognises.
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
                buffer_[1] = ':';
            }
            url_.path_.push_back(buffer_);
        }
        buffer_.clear();
        if (c_ == '?') {
            url_.query_.emplace();
            state_ = State::query;
        } else if (c_ == '#') {
            url_.fragment_.emplace();
            state_ = State::fragment;
        }
        return Step::go_on;
    }
    const std::size_t end =
        find_from_pointer([this](char c) { return is_special_slash(c) || c == '?' || c == '#'; });
    // The run is encoded into the buffer and not into the path, since the next round must still
    // compare the whole segment with the dot forms.
    textkit::utf8_percent_encode(buffer_, consume_until(end), textkit::path_percent_encode_set);
    return Step::go_on;
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
Parser::Step Parser::opaque_path_state() {
    if (c_ == '?') {
        url_.query_.emplace();
        state_ = State::query;
    } else if (c_ == '#') {
        url_.fragment_.emplace();
        state_ = State::fragment;
    } else if (c_ != eof) {
        // Slashes and dot segments have no meaning in an opaque path, so the text up to '?' or '#'
        // is appended as it comes, with minimal encoding.
        const std::size_t end = find_from_pointer([](char c) { return c == '?' || c == '#'; });
        textkit::utf8_percent_encode(url_.path_.front(), consume_until(end),
                                     textkit::c0_control_percent_encode_set);
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#query-state
Parser::Step Parser::query_state() {
    if (c_ == '#') {
        url_.fragment_.emplace();
        state_ = State::fragment;
    } else if (c_ != eof) {
        // The set for special schemes additionally encodes the apostrophe.
        const auto& set = special_ ? textkit::special_query_percent_encode_set
                                   : textkit::query_percent_encode_set;
        const std::size_t end = find_from_pointer([](char c) { return c == '#'; });
        // Dereferencing is valid because each switch to this state creates the query first. The
        // fragment state relies on the same rule.
        textkit::utf8_percent_encode(*url_.query_, consume_until(end), set);
    }
    return Step::go_on;
}

// https://url.spec.whatwg.org/#fragment-state
Parser::Step Parser::fragment_state() {
    if (c_ != eof) {
        // Nothing ends a fragment, further '#' included, so the rest of the input is taken at
        // once.
        textkit::utf8_percent_encode(*url_.fragment_, consume_until(input_.size()),
                                     textkit::fragment_percent_encode_set);
    }
    return Step::go_on;
}

void Parser::shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
        return;
    }
    // Surplus ".." segments at the root are ignored.
    if (!path.empty()) {
        path.pop_back();
    }
}

std::expected<Url, ParseError> parse(std::string_view input) {
    // With no base, input that lacks a scheme fails in no_scheme_state.
    return Parser(input, nullptr).run();
}

std::expected<Url, ParseError> parse(std::string_view input, const Url& base) {
    // The base is read through a pointer during the call, and the parse does not change it.
    return Parser(input, &base).run();
}

}  // namespace urlkit
