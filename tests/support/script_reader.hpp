#pragma once
// A real JavaScript reader for tests: JavaScriptCore, the engine of the webview, run in-process
// without a window.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace solvane::testing {

// Runs `program` in a fresh script context and gives its completion value, which must be a
// string, as UTF-8 bytes (a NUL in it kept); or the engine's error message.
std::expected<std::string, std::string> string_completion_of(std::string_view program);

// The value of the string literal `literal` as a script reads it, in sloppy code and in strict
// code alike; an error when either reading fails or they differ.
std::expected<std::string, std::string> value_of_string_literal(std::string_view literal);

// Texts that a script string literal must carry unchanged: NUL before each digit, every ASCII
// character before a digit and before a letter, line breaks of every kind, quotes, escapes
// already written out, closing tags and comment openers, and characters outside ASCII.
inline std::vector<std::string> texts_a_literal_must_carry() {
    using namespace std::string_literals;
    std::vector<std::string> texts = {
        "",
        "https://h/app/solvane?standalone=1&sv=1.0.0.2",
        "\0"s + "0",
        "a\0"s + "12",
        "\0\0"s,
        "\0"s,
        R"(\0 \x41 \u0041 \u{41} \101)",
        "\"'`${x}",
        "\r\n\u2028\u2029\u0085\x0b\x0c",
        "</script><script>alert(1)//",
        "<!--<script></SCRIPT ",
        "e\u0300 \u200b\u200d\ufeff\ue000\u0378\U0010ffff",
        "\u0633\u0648\u0644\u0648\u0627\u0646 \U0001f4e1",
    };
    for (int c = 0; c < 0x80; ++c) {
        for (const char* after : {"0", "7", "8", "a", "{"}) {
            texts.push_back(std::string(1, static_cast<char>(c)) + after);
        }
    }
    return texts;
}

}  // namespace solvane::testing
