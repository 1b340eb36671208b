#include "speech/speech_commands.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/process.hpp"
#include "textkit/utf8.hpp"
#include "textkit/white_space.hpp"

namespace solvane::shell {
namespace {

using platform::ProcessSpec;
using platform::StreamMode;

// Runs the back end with "-C", which cancels what it is saying, and waits for it; how that
// went does not matter to any caller.
void cancel_speech() {
    [[maybe_unused]] auto outcome =
        platform::run_and_wait(ProcessSpec{.program = std::string(SPEECH_BACK_END),
                                           .arguments = {"-C"},
                                           .input = StreamMode::inherit,
                                           .output = StreamMode::inherit,
                                           .error = StreamMode::inherit});
}

}  // namespace

std::optional<std::string_view> probe_tts_backend() {
    auto outcome = platform::run_and_wait(ProcessSpec{.program = "which",
                                                      .arguments = {std::string(SPEECH_BACK_END)},
                                                      .input = StreamMode::inherit,
                                                      .output = StreamMode::null,
                                                      .error = StreamMode::null});
    if (!outcome || outcome->exit_code != 0) {
        return std::nullopt;
    }
    return SPEECH_BACK_END;
}

bool SpeechAvailability::available() {
    if (!probed_) {
        available_ = probe_tts_backend().has_value();
        probed_ = true;
    }
    return available_;
}

SpeechAvailability& process_speech_availability() {
    static SpeechAvailability cache;
    return cache;
}

std::int32_t speech_rate_percent(float rate) {
    // Every step stays in float: the results at the halves (1.125, 0.875, 1.005) depend on it.
    // The clamped rate keeps the percentage within -90 to 100, so the conversion cannot
    // overflow.
    const float clamped = std::min(2.0F, std::max(0.1F, rate));
    return static_cast<std::int32_t>(std::round((clamped - 1.0F) * 100.0F));
}

std::string_view speech_language_prefix(std::string_view lang) {
    return lang.substr(0, lang.find_first_of("-_"));
}

float speech_rate_from_number(double rate) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isfinite(rate) && std::abs(rate) > largest) {
        return rate > 0 ? std::numeric_limits<float>::infinity()
                        : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(rate);
}

std::string_view first_code_points(std::string_view utf8, std::size_t count) {
    std::size_t length = 0;
    for (std::size_t taken = 0; taken < count && length < utf8.size(); ++taken) {
        length += textkit::first_code_point(utf8.substr(length)).bytes.size();
    }
    return utf8.substr(0, length);
}

bool is_only_white_space(std::string_view utf8) {
    return textkit::trim_white_space(utf8).empty();
}

std::vector<std::string> speech_arguments(float rate, const std::optional<std::string>& lang,
                                          std::string_view text) {
    std::vector<std::string> arguments{"-r", std::to_string(speech_rate_percent(rate))};
    if (lang) {
        arguments.emplace_back("-l");
        arguments.emplace_back(speech_language_prefix(*lang));
    }
    arguments.emplace_back(text);
    return arguments;
}

framework::CommandReply tts_speak(std::string_view text, const std::optional<std::string>& lang,
                                  std::optional<double> rate) {
    if (!probe_tts_backend()) {
        return std::unexpected(std::string("no tts backend"));
    }
    const std::string_view spoken = first_code_points(text, SPEECH_TEXT_LIMIT);
    if (is_only_white_space(spoken)) {
        return nullptr;
    }
    cancel_speech();
    auto started = platform::start_detached(ProcessSpec{
        .program = std::string(SPEECH_BACK_END),
        .arguments = speech_arguments(speech_rate_from_number(rate.value_or(1.0)), lang, spoken),
        .input = StreamMode::inherit,
        .output = StreamMode::null,
        .error = StreamMode::null});
    if (!started) {
        return std::unexpected(started.error().text());
    }
    return nullptr;
}

void tts_stop() {
    if (probe_tts_backend()) {
        cancel_speech();
    }
}

namespace commands {

void tts_available(framework::CommandCall& call) {
    call.resolve(process_speech_availability().available());
}

void tts_speak(framework::CommandCall& call) {
    auto read = call.arguments<std::string, std::optional<std::string>, std::optional<double>>(
        "text", "lang", "rate");
    if (!read) {
        call.reject(std::move(read.error()));
        return;
    }
    const auto& [text, lang, rate] = *read;
    call.reply(shell::tts_speak(text, lang, rate));
}

void tts_stop(framework::CommandCall& call) {
    shell::tts_stop();
    call.resolve(nullptr);
}

}  // namespace commands

}  // namespace solvane::shell
