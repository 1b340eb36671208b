// The offline page: its escaping, its error line, the start address as a script string that
// nothing in it can break, and which failures bring it up.

#include <gtest/gtest.h>

#include <string>

#include "offline/offline_page.hpp"
#include "script_reader.hpp"

namespace solvane::shell {
namespace {

// Checks the offline page as finished text and as a running script. The expected page is put
// together from fixed pieces around a status and an address literal, and compared whole; count and
// line pick out single features where a full comparison would hide the point. The title goes
// through HTML escaping and the start address through script escaping, and each is tested alone
// and then inside the page. The last test covers the step before, where a navigation failure
// either brings up this page or gives none.
std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Line `n` (from 1) of `page`.
std::string line(const std::string& page, int n) {
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        // For n = 1 the loop does not run and start stays 0. Past the last line, find gives npos
        // and adding 1 wraps to 0, so n must not exceed the number of lines.
        start = page.find('\n', start) + 1;
    }
    // On the last line there is no line feed to find; the length is then far too large and substr
    // cuts it at the end of the page.
    return page.substr(start, page.find('\n', start) - start);
}

// The page for the title "Solvane" up to the status of its error line (one page line to a
// source line); the rest of the error line and the script up to the start address; the end of
// the script.
// clang-format off
constexpr std::string_view page_top =
    "<!doctype html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
    "<title>Solvane</title><style>\n"
    "html,body{margin:0;height:100%;background:#0b1220;color:#e6edf6;font-family:Vazirmatn,\"Segoe UI\",Tahoma,sans-serif}\n"
    "main{min-height:100%;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:14px;padding:24px;text-align:center}\n"
    "h1{font-size:22px;margin:0} p{margin:0;color:#9fb0c8;line-height:1.9;max-width:520px} .en{direction:ltr;font-size:13px;color:#7f8ea6}\n"
    "button{margin-top:8px;padding:10px 26px;border-radius:12px;border:0;background:#2f8f5b;color:#fff;font-size:15px;cursor:pointer}\n"
    "small{color:#56657d;direction:ltr}\n"
    "</style></head><body><main>\n"
    "<div style=\"font-size:44px\">\U0001f4e1</div>\n"
    "<h1>Solvane</h1>\n"
    "<p>\u0628\u0647 \u06a9\u0627\u0631\u0633\u0627\u0632\u0650 \u0627\u0648\u0631\u0645\u0644 \u062f\u0633\u062a\u0631\u0633\u06cc \u0646\u06cc\u0633\u062a. \u067e\u06cc\u0648\u0646\u062f\u0650 \u0627\u06cc\u0646\u062a\u0631\u0646\u062a \u0631\u0627 \u0628\u0631\u0631\u0633\u06cc \u06a9\u0646\u06cc\u062f\u061b \u0647\u0631 \u062f\u0647 \u062b\u0627\u0646\u06cc\u0647 \u062e\u0648\u062f\u0645\u0627\u0646 \u062f\u0648\u0628\u0627\u0631\u0647 \u0645\u06cc\u200c\u06a9\u0648\u0634\u06cc\u0645.</p>\n"
    "<p class=\"en\">The Ormel server cannot be reached. Check the internet connection \u2014 we retry every 10 seconds.</p>\n"
    "<button id=\"r\">\u062f\u0648\u0628\u0627\u0631\u0647 \u0628\u06a9\u0648\u0634 \u00b7 Retry</button>\n"
    "<small>\u06a9\u062f\u0650 \u062e\u0637\u0627 \u00b7 error ";
// clang-format on
constexpr std::string_view page_middle = "</small>\n</main><script>\nvar U=";
// Follows directly after the address literal, so it opens with the semicolon that ends the
// assignment to U. The button and the timer share go, and the 10000 milliseconds match the ten
// seconds the page's text promises.
constexpr std::string_view page_bottom =
    ";function go(){location.replace(U);}\n"
    "document.getElementById('r').onclick=go;setInterval(go,10000);\n"
    "</script></body></html>";

// The whole page for the title "Solvane", a status and the start address as a script literal.
std::string expected_page(std::string_view status, std::string_view address_literal) {
    return std::string(page_top) + std::string(status) + std::string(page_middle) +
           std::string(address_literal) + std::string(page_bottom);
}

TEST(HtmlEscape, EscapesInItsOrderAndLeavesTheApostrophe) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // An ampersand must not be escaped after the other characters: that would hit the one in a
    // fresh &lt; and turn a<b into a&amp;lt;b. The second row shows that text which already looks
    // escaped is escaped again, so the reader sees it literally.
    const Case cases[] = {
        {"a<b&c", "a&lt;b&amp;c"},
        {"&lt;", "&amp;lt;"},
        {"<>\"'", "&lt;&gt;&quot;'"},
        {"&&", "&amp;&amp;"},
        {"\u0633\u0648\u0644\u0648\u0627\u0646", "\u0633\u0648\u0644\u0648\u0627\u0646"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(html_escape(c.text), c.expected) << c.text;
    }
}

TEST(ScriptStringLiteral, NothingInTheAddressEndsTheStringOrTheScript) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Only the < of a closing tag has to go for the script to stay open, so > is kept. &amp; is
    // kept too, because HTML does not resolve character references inside a script element and the
    // address would otherwise change.
    const Case cases[] = {
        {"https://h/app/solvane?standalone=1&sv=1.0.0.2",
         R"("https://h/app/solvane?standalone=1&sv=1.0.0.2")"},
        {R"(https://h/?q="x")", R"("https://h/?q=\"x\"")"},
        {R"(https://h/a\b)", R"("https://h/a\\b")"},
        {"https://h/a\nb\rc", R"("https://h/a\nb\rc")"},
        {"https://h/a\u2028b", R"("https://h/a\u{2028}b")"},
        {"https://h/</script><b>", R"("https://h/\u003c/script>\u003cb>")"},
        {"https://h/&amp;", R"("https://h/&amp;")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script_string_literal(c.text), c.expected) << c.text;
    }
}

TEST(OfflinePage, IsTheTemplateFilledAsEighteenLinesWithoutCarriageReturns) {
    const std::string page = offline_page({"Solvane", "https://h/app/solvane?a=1&b=2"}, 12);
    // Eighteen lines have seventeen line feeds between them, since the last line carries none.
    EXPECT_EQ(count(page, "\n"), 17u);
    EXPECT_FALSE(page.ends_with('\n'));
    EXPECT_EQ(page.find('\r'), std::string::npos);
    EXPECT_EQ(page, expected_page("12", R"("https://h/app/solvane?a=1&b=2")"));
    EXPECT_NE(line(page, 11).find("\u0645\u06cc\u200c\u06a9\u0648\u0634\u06cc\u0645"),
              std::string::npos)
        << "the zero-width non-joiner of the Persian message";
    EXPECT_NE(line(page, 12).find(" \u2014 "), std::string::npos);
}

TEST(OfflinePage, ATitleWithMarkupIsShownAsTextInBothPlaces) {
    const std::string page = offline_page({"<b>A & \"B\"</b>", "https://h/"}, 6);
    EXPECT_EQ(line(page, 2), "<title>&lt;b&gt;A &amp; &quot;B&quot;&lt;/b&gt;</title><style>");
    EXPECT_EQ(line(page, 10), "<h1>&lt;b&gt;A &amp; &quot;B&quot;&lt;/b&gt;</h1>");
}

TEST(OfflinePage, AStartAddressThatTriesToBreakOutStaysInsideItsString) {
    const std::string address = "https://h/?q=\"x\\y\nz</script><script>alert(1)//";
    const std::string page = offline_page({"T", address}, 12);
    EXPECT_EQ(count(page, "</script>"), 1u) << "only the page's own closing tag";
    EXPECT_EQ(count(page, "<script>"), 1u);
    EXPECT_EQ(count(page, "\n"), 17u) << "the line feed is escaped";
    EXPECT_EQ(line(page, 16),
              R"(var U="https://h/?q=\"x\\y\nz\u003c/script>\u003cscript>alert(1)//";)"
              "function go(){location.replace(U);}");
    EXPECT_EQ(line(page, 16).find("&quot;"), std::string::npos) << "no character reference";
}

// Where an HTML reader ends the page's script: at the first "</script" after its opening
// tag, in any case.
std::size_t script_end(const std::string& page) {
    std::string lower = page;
    for (char& c : lower) {
        // Only ASCII letters are folded and each byte stays in its place, so a position found in
        // the lowered copy is also valid in the page itself.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return lower.find("</script", lower.find("<script>"));
}

TEST(OfflinePage, ItsScriptEndsWithThePageAndReadsTheStartAddressBack) {
    // The page's calls stand in for the document's; only the value of U is read.
    const std::string stand_ins =
        "var document={getElementById:function(){return {};}};"
        "var location={replace:function(){}};var setInterval=function(){};";
    for (const auto& address : testing::texts_a_literal_must_carry()) {
        const std::string page = offline_page({"T", address}, 12);
        const std::size_t opened = page.find("<script>") + std::string_view("<script>").size();
        const std::size_t ends = script_end(page);
        // The first closing tag after the script opens must be the one at the very end of the
        // page. An address that slipped its own closing tag in would make the two positions
        // differ, and the script cut out below would be incomplete.
        ASSERT_EQ(ends, page.rfind("</script></body></html>")) << ::testing::PrintToString(address);
        const std::string script = page.substr(opened, ends - opened);
        // Adding U as a last statement makes its value the result of the whole script, which is
        // what the reader returns.
        const auto value = testing::string_completion_of(stand_ins + script + ";U");
        ASSERT_TRUE(value) << value.error() << " in " << ::testing::PrintToString(script);
        EXPECT_EQ(*value, address) << ::testing::PrintToString(script);
    }
}

TEST(OfflinePage, TheErrorLineCarriesTheStatusInDecimal) {
    struct Case {
        int status;
        const char* ending;
    };
    // Zero, a negative number and the largest 32-bit value show that the status is printed as a
    // plain signed number, without padding or special cases.
    const Case cases[] = {{12, "error 12</small>"},
                          {0, "error 0</small>"},
                          {-3, "error -3</small>"},
                          {2147483647, "error 2147483647</small>"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(line(offline_page({"T", "https://h/"}, c.status), 14).ends_with(c.ending))
            << c.status;
    }
}

TEST(OfflinePageFor, EveryFailureButACancelledOneBringsThePage) {
    const OfflinePageState state{"Solvane", "https://h/app/solvane"};
    struct Case {
        int status;
        const char* shown_status;  // none: no page
    };
    // The unknown failure has status 0 and still brings the page, so zero must not be taken to
    // mean that nothing failed.
    const Case cases[] = {{framework::web_error::operation_canceled, nullptr},
                          {framework::web_error::cannot_connect, "12"},
                          {framework::web_error::host_name_not_resolved, "13"},
                          {framework::web_error::certificate_is_invalid, "5"},
                          {framework::web_error::error_http_invalid_server_response, "8"},
                          {framework::web_error::unknown, "0"}};
    for (const auto& c : cases) {
        const framework::NavigationFailure failure{
            .uri = "https://h/app/solvane?handoff",
            .web_error_status = c.status,
            .cancelled = c.status == framework::web_error::operation_canceled};
        // The status and the cancelled mark agree in each row, so this table does not tell which
        // of the two the decision rests on.
        auto page = offline_page_for(state, failure);
        // Stops the test on a mismatch, because a page that appears for the cancelled row would
        // otherwise be compared with a null status text.
        ASSERT_EQ(page.has_value(), c.shown_status != nullptr) << c.status;
        if (page) {
            // The retry goes to the start address, not to the failed one.
            EXPECT_EQ(*page, expected_page(c.shown_status, R"("https://h/app/solvane")"));
        }
    }
}

}  // namespace
}  // namespace solvane::shell
