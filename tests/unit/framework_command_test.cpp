// Command calls: the argument kinds against JSON values, and the one reply.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/command.hpp"
#include "framework/detail/app_state.hpp"

namespace {

using framework::CommandCall;
using framework::CommandReply;
using json = nlohmann::json;

// Builds command calls by hand, with no window or transport, and checks how they read their
// arguments and how they reply. Table cases turn JSON text into a call, run one typed extraction
// on it and reduce the result to an `Outcome` that can be compared as text. The reply tests look
// instead at what the call's sink recorded while the call was resolved, rejected, moved, replaced
// or destroyed. A `Recorder` is declared before the calls that use it, because a call left
// unanswered replies from its destructor.
constexpr const char* command = "ormel_update_begin";

struct Recorder {
    std::vector<CommandReply> replies;
    // The returned function holds a pointer to this recorder, so the recorder must stay where it
    // is and outlive the call that owns the sink.
    framework::ReplySink sink() {
        return [this](CommandReply reply) { replies.push_back(std::move(reply)); };
    }
};

CommandCall make_call(framework::CommandArgs args, Recorder& recorder) {
    return {command, std::move(args), std::nullopt,
            framework::ShellHandle(std::make_shared<framework::detail::AppState>()),
            recorder.sink()};
}

// What one extraction gave: a value in text form, "absent", or the error.
struct Outcome {
    std::optional<std::string> value;  // nullopt: not given
    // When this and `value` are both empty, the argument was absent or null, which is not an error
    // for an optional one.
    std::optional<std::string> error;
};

// Flattens the two layers of an optional extraction: the outer one holds the error, the inner one
// tells absent from given.
template <class T>
Outcome outcome_of(const std::expected<std::optional<T>, std::string>& result) {
    if (!result) {
        return {std::nullopt, result.error()};
    }
    if (!*result) {
        return {};
    }
    // A string is taken as it is, since dumping it as JSON would add quotes and escapes: abc would
    // become "abc" with its quotes.
    if constexpr (std::is_same_v<T, std::string>) {
        return {*result, std::nullopt};
    } else {
        // The dumped form also shows the number's type: -1 read as a double gives `-1.0`, while 0
        // read as an unsigned integer gives `0`.
        return {json(**result).dump(), std::nullopt};
    }
}

enum class Kind { required_string, optional_string, optional_number, optional_whole_number };

Outcome extract(Kind kind, const CommandCall& call, std::string_view key) {
    switch (kind) {
        // A required string has no absent state, so its result has one layer less and cannot go
        // through `outcome_of`.
        case Kind::required_string: {
            auto result = call.required_string(key);
            return result ? Outcome{*result, std::nullopt} : Outcome{std::nullopt, result.error()};
        }
        case Kind::optional_string:
            return outcome_of(call.optional_string(key));
        case Kind::optional_number:
            return outcome_of(call.optional_number(key));
        case Kind::optional_whole_number:
            return outcome_of(call.optional_whole_number(key));
    }
    return {};
}

struct Case {
    const char* name;
    Kind kind;
    const char* args;  // JSON text of the arguments object; nullptr for a raw payload
    std::optional<std::string> value;
    std::optional<std::string> problem;  // the argument error's last part
};

// These strings are copied into `cases` during start-up, in order of definition within the file,
// so they must stay above the table.
const std::string not_a_string = "expected a string";
const std::string not_a_number = "expected a number";
const std::string not_whole = "expected a whole number from 0 to 2^64 - 1";
const std::string raw_bytes = "expected a JSON object of arguments, got raw bytes";

// Empty `value` and `problem` together expect an absent argument. The whole-number rows sit on the
// edges of 64 bits: 18446744073709551615 still fits, while one more is parsed as a floating-point
// value and must be refused. Being stored as floating point is no reason to refuse by itself,
// since 1e3 is accepted as 1000.
const Case cases[] = {
    {"required string given", Kind::required_string, R"({"k":"abc"})", "abc", {}},
    {"required string empty is a string", Kind::required_string, R"({"k":""})", "", {}},
    {"required string missing", Kind::required_string, R"({})", {}, "a string is required"},
    {"required string null", Kind::required_string, R"({"k":null})", {}, "a string is required"},
    {"required string number", Kind::required_string, R"({"k":5})", {}, not_a_string},
    {"required string from raw bytes", Kind::required_string, nullptr, {}, raw_bytes},
    {"optional string missing", Kind::optional_string, R"({})", {}, {}},
    {"optional string null", Kind::optional_string, R"({"k":null})", {}, {}},
    {"optional string bool", Kind::optional_string, R"({"k":true})", {}, not_a_string},
    {"optional string object", Kind::optional_string, R"({"k":{}})", {}, not_a_string},
    {"optional string from raw bytes", Kind::optional_string, nullptr, {}, raw_bytes},
    {"optional number fraction", Kind::optional_number, R"({"k":1.5})", "1.5", {}},
    {"optional number negative", Kind::optional_number, R"({"k":-1})", "-1.0", {}},
    {"optional number missing", Kind::optional_number, R"({})", {}, {}},
    {"optional number null", Kind::optional_number, R"({"k":null})", {}, {}},
    {"optional number text", Kind::optional_number, R"({"k":"1"})", {}, not_a_number},
    {"optional number from raw bytes", Kind::optional_number, nullptr, {}, raw_bytes},
    {"whole number zero", Kind::optional_whole_number, R"({"k":0})", "0", {}},
    {"whole number largest",
     Kind::optional_whole_number,
     R"({"k":18446744073709551615})",
     "18446744073709551615",
     {}},
    {"whole number 2^64 is too large",
     Kind::optional_whole_number,
     R"({"k":18446744073709551616})",
     {},
     not_whole},
    {"whole number 1e30 is too large", Kind::optional_whole_number, R"({"k":1e30})", {}, not_whole},
    {"whole number minus one", Kind::optional_whole_number, R"({"k":-1})", {}, not_whole},
    {"whole number fraction", Kind::optional_whole_number, R"({"k":1.5})", {}, not_whole},
    {"whole number exponent form", Kind::optional_whole_number, R"({"k":1e3})", "1000", {}},
    {"whole number text", Kind::optional_whole_number, R"({"k":"7"})", {}, not_whole},
    {"whole number missing", Kind::optional_whole_number, R"({})", {}, {}},
    {"whole number null", Kind::optional_whole_number, R"({"k":null})", {}, {}},
    {"whole number from raw bytes", Kind::optional_whole_number, nullptr, {}, raw_bytes},
    {"arguments not an object",
     Kind::optional_string,
     R"([1,2])",
     {},
     "the arguments are not a JSON object"},
};

framework::CommandArgs args_of(const Case& c) {
    return c.args != nullptr ? framework::CommandArgs(json::parse(c.args))
                             : framework::CommandArgs(framework::RawPayload{{1, 2}});
}

TEST(FrameworkArguments, KindsAgainstJsonValues) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        CommandCall call = make_call(args_of(c), recorder);
        const Outcome got = extract(c.kind, call, "k");
        EXPECT_EQ(got.value, c.value);
        if (c.problem) {
            // The table holds just the end of the message; the command and key are added here, so
            // the whole text is compared.
            EXPECT_EQ(got.error, framework::argument_error(command, "k", *c.problem));
        } else {
            EXPECT_EQ(got.error, std::nullopt);
        }
        call.resolve(nullptr);
    }
}

// The view form answers every case as the copying form does, and reads the arguments in place.
TEST(FrameworkArguments, StringViewAgreesWithTheCopyAndDoesNotCopy) {
    for (const Case& c : cases) {
        if (c.kind != Kind::required_string) {
            continue;
        }
        SCOPED_TRACE(c.name);
        Recorder recorder;
        CommandCall call = make_call(args_of(c), recorder);
        const auto copied = call.required_string("k");
        const auto viewed = call.required_string_view("k");
        // Stops the test on a mismatch, because the branches below read the value or the error of
        // both results on the strength of this check.
        ASSERT_EQ(viewed.has_value(), copied.has_value());
        if (viewed) {
            EXPECT_EQ(*viewed, *copied);
            const auto& held = std::get<json>(call.args())["k"].get_ref<const std::string&>();
            // Equal addresses, not equal text, prove that nothing was copied. The view therefore
            // points into the call's own arguments and must not be used after they are gone.
            EXPECT_EQ(viewed->data(), held.data());
        } else {
            EXPECT_EQ(viewed.error(), copied.error());
        }
        call.resolve(nullptr);
    }
}

// Several arguments by type at once: the values in their places, and the first wrong one named
// even when a later one is wrong too.
TEST(FrameworkArguments, ReadByTypeInOrder) {
    Recorder recorder;
    CommandCall call =
        make_call(json::parse(R"({"text":"hi","rate":1.5,"total":7,"bad":1,"worse":2})"), recorder);
    // Types and keys pair up by position. `text` is asked for twice, as a copy and as a view, so
    // reading an argument must not use it up; `lang` is missing and comes back empty.
    auto read = call.arguments<std::string, std::optional<std::string>, std::optional<double>,
                               std::optional<std::uint64_t>, std::string_view>(
        "text", "lang", "rate", "total", "text");
    ASSERT_TRUE(read) << read.error();
    const auto& [text, lang, rate, total, view] = *read;
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(lang, std::nullopt);
    EXPECT_EQ(rate, 1.5);
    EXPECT_EQ(total, 7u);
    EXPECT_EQ(view.data(),
              std::get<json>(call.args())["text"].get_ref<const std::string&>().data());

    // Both `bad` and `worse` hold numbers where strings are wanted, and `text` is fine, so the
    // error must name the second key.
    auto wrong = call.arguments<std::string, std::string, std::optional<std::string>>("text", "bad",
                                                                                      "worse");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), framework::argument_error(command, "bad", not_a_string));
    call.resolve(nullptr);
}

TEST(FrameworkArguments, ErrorNamesTheKeyAndTheCommand) {
    const std::string text = framework::argument_error("tts_speak", "text", "expected a string");
    EXPECT_NE(text.find("`text`"), std::string::npos);
    EXPECT_NE(text.find("`tts_speak`"), std::string::npos);
}

TEST(FrameworkArguments, CallFromNoWindowHasNoCallingWindow) {
    Recorder recorder;
    CommandCall call = make_call(json::object(), recorder);
    // `make_call` passes `std::nullopt` for the caller, which must give an error naming the
    // command instead of a window.
    auto window = call.calling_window();
    ASSERT_FALSE(window);
    EXPECT_NE(window.error().find(command), std::string::npos);
}

// The inner scope destroys the call before the replies are counted, so an extra reply from the
// destructor would be caught as well as the late `reject` and `resolve`.
TEST(FrameworkReply, OnlyTheFirstReplyReachesThePage) {
    Recorder recorder;
    {
        CommandCall call = make_call(json::object(), recorder);
        EXPECT_FALSE(call.answered());
        call.resolve(1);
        EXPECT_TRUE(call.answered());
        call.reject("late");
        call.resolve(2);
    }
    ASSERT_EQ(recorder.replies.size(), 1u);
    EXPECT_EQ(recorder.replies[0], CommandReply(json(1)));
}

TEST(FrameworkReply, ADroppedCallIsAnsweredWithAnError) {
    Recorder recorder;
    { CommandCall call = make_call(json::object(), recorder); }
    ASSERT_EQ(recorder.replies.size(), 1u);
    ASSERT_FALSE(recorder.replies[0].has_value());
    EXPECT_NE(recorder.replies[0].error().find(command), std::string::npos);
}

TEST(FrameworkReply, AMovedCallAnswersOnceFromItsNewOwner) {
    Recorder recorder;
    {
        CommandCall first = make_call(json::object(), recorder);
        // Both objects are destroyed at the end of the scope. The moved-from one must have given
        // up its duty to reply, or a second answer would be recorded.
        CommandCall second(std::move(first));
        EXPECT_TRUE(recorder.replies.empty()) << "moving must not answer";
        second.resolve("done");
    }
    ASSERT_EQ(recorder.replies.size(), 1u);
    EXPECT_EQ(recorder.replies[0], CommandReply(json("done")));
}

TEST(FrameworkReply, AssigningOverAnUnansweredCallAnswersIt) {
    Recorder old_calls;
    Recorder new_calls;
    {
        CommandCall call = make_call(json::object(), old_calls);
        // Two recorders show which call replied. The assignment must answer the old call through
        // its own sink at once, and the new call must stay open until `resolve(true)`.
        call = make_call(json::object(), new_calls);
        EXPECT_EQ(old_calls.replies.size(), 1u) << "the replaced call is answered, not lost";
        call.resolve(true);
    }
    EXPECT_EQ(old_calls.replies.size(), 1u);
    ASSERT_EQ(new_calls.replies.size(), 1u);
    EXPECT_EQ(new_calls.replies[0], CommandReply(json(true)));
}

}  // namespace
