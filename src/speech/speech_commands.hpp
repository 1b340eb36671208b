#pragma once
// Speech through the speech-dispatcher tool "spd-say", where it is installed: whether it can be
// used, speaking a text, and stopping what is being spoken.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"

namespace solvane::shell {

// The speech back end, started by name from PATH.
inline constexpr std::string_view SPEECH_BACK_END = "spd-say";
// Longest text spoken, in code points.
inline constexpr std::size_t SPEECH_TEXT_LIMIT = 400;

// Asks `which` whether the back end is installed; the back end's name, or nullopt.
std::optional<std::string_view> probe_tts_backend();

// The answer of `tts_available`: probed once, then kept.
class SpeechAvailability {
public:
    bool available();

private:
    bool probed_ = false;
    bool available_ = false;
};

// The one cache of the process. Only the UI thread, which runs the speech commands, uses it.
SpeechAvailability& process_speech_availability();

// The speaking rate (1.0 normal, clamped to 0.1 to 2.0) as the back end's percentage from -90
// to 100, computed in single precision.
std::int32_t speech_rate_percent(float rate);

// The text of a language tag before its first "-" or "_".
std::string_view speech_language_prefix(std::string_view lang);

// A rate taken from a page's JSON number; beyond single precision's range it is an infinity.
float speech_rate_from_number(double rate);

// The first `count` code points of a UTF-8 text (a byte that is not well-formed counts as one).
std::string_view first_code_points(std::string_view utf8, std::size_t count);

// True when the text is empty or has only characters with the Unicode White_Space property.
bool is_only_white_space(std::string_view utf8);

// The back end's arguments for speaking `text` (already cut) at `rate` in `lang`.
std::vector<std::string> speech_arguments(float rate, const std::optional<std::string>& lang,
                                          std::string_view text);

// Stops the current speech and starts speaking the first SPEECH_TEXT_LIMIT code points of
// `text`; a text of white space only runs nothing. Null, or the reason it could not.
framework::CommandReply tts_speak(std::string_view text, const std::optional<std::string>& lang,
                                  std::optional<double> rate);

// Stops the current speech where the back end is installed.
void tts_stop();

namespace commands {
void tts_available(framework::CommandCall& call);
void tts_speak(framework::CommandCall& call);
void tts_stop(framework::CommandCall& call);
}  // namespace commands

}  // namespace solvane::shell
