#include "script_reader.hpp"

#include <jsc/jsc.h>

#include <memory>

namespace solvane::testing {
namespace {

template <class T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// One engine for the process, never ended: ending it runs code of the engine's own build
// through the sanitizer build's copy of the standard library, which then reports a type it
// cannot see. Each program still gets a context of its own.
JSCVirtualMachine* engine() {
    static JSCVirtualMachine* const machine = jsc_virtual_machine_new();
    return machine;
}

}  // namespace

std::expected<std::string, std::string> string_completion_of(std::string_view program) {
    const GObjectPtr<JSCContext> context(jsc_context_new_with_virtual_machine(engine()));
    const GObjectPtr<JSCValue> value(
        jsc_context_evaluate(context.get(), program.data(), static_cast<gssize>(program.size())));
    if (JSCException* thrown = jsc_context_get_exception(context.get())) {
        return std::unexpected(std::string(jsc_exception_get_message(thrown)));
    }
    if (!value || !jsc_value_is_string(value.get())) {
        return std::unexpected(std::string("the completion value is not a string"));
    }
    const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
        jsc_value_to_string_as_bytes(value.get()), &g_bytes_unref);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data, size);
}

std::expected<std::string, std::string> value_of_string_literal(std::string_view literal) {
    // Parenthesised, so that the literal is an expression and not a directive of its own.
    const std::string expression = "(" + std::string(literal) + ")";
    auto sloppy = string_completion_of(expression);
    auto strict = string_completion_of("'use strict';" + expression);
    if (!sloppy) {
        return sloppy;
    }
    if (!strict) {
        return std::unexpected("strict code: " + strict.error());
    }
    if (*strict != *sloppy) {
        return std::unexpected(std::string("strict and sloppy code read different values"));
    }
    return sloppy;
}

}  // namespace solvane::testing
