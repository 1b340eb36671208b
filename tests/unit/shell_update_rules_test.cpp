// The installer download's rules: cleaned names, kinds and their start, the piece decoder
// (with RFC 4648's vectors), progress in percent and its payload.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "testdata.hpp"
#include "update/chunk_data.hpp"
#include "update/update_commands.hpp"
#include "update/update_rules.hpp"

namespace solvane::shell {
namespace {

std::optional<std::string> cleaned(std::string_view filename) {
    auto name = clean_installer_name(filename);
    return name ? std::optional(*name) : std::nullopt;
}

TEST(CleanInstallerName, KeepsTheSafeBytesOfTheLastPart) {
    const std::string letters128(124, 'a');
    struct Case {
        std::string filename;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"Setup.exe", "Setup.exe"},
        {"D:\\Downloads\\Setup 1.2.exe", "Setup1.2.exe"},
        {"../../Tool.msi", "Tool.msi"},
        {"a/b\\c/Tool.deb", "Tool.deb"},
        {"setup.EXE", "setup.EXE"},
        {"Setup.exe.", "Setup.exe"},
        {"...Setup.exe...", "Setup.exe"},
        {".exe", "exe"},
        {"..exe", "exe"},
        {"\u0646\u0635\u0628.exe", "exe"},
        {"my-app_1.0 (final)!.AppImage", "my-app_1.0final.AppImage"},
        {"caf\u00e9.deb", "caf.deb"},
        {"installer/", std::nullopt},
        {"installer\\", std::nullopt},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"\u0646\u0635\u0628", std::nullopt},
        {"  ", std::nullopt},
        {letters128 + ".exe", letters128 + ".exe"},
        {"a" + letters128 + ".exe", std::nullopt},
        {"." + letters128 + ".exe.", letters128 + ".exe"},
        {std::string("a\0b.exe", 7), "ab.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleaned(c.filename), c.name) << "'" << c.filename << "'";
    }
    EXPECT_EQ((letters128 + ".exe").size(), 128u);
}

TEST(InstallerKind, MatchesEndingsWithoutRegardToCapitals) {
    struct Case {
        const char* name;
        std::optional<InstallerKind> kind;
    };
    const Case cases[] = {
        {"Setup.exe", InstallerKind::exe},
        {"setup.EXE", InstallerKind::exe},
        {"Tool.Msi", InstallerKind::msi},
        {"Shell.AppImage", InstallerKind::appimage},
        {"shell.appimage", InstallerKind::appimage},
        {"pkg.deb", InstallerKind::deb},
        {"exe", std::nullopt},
        {"Setup.exe.zip", std::nullopt},
        {"Setup.ex", std::nullopt},
        {"pkg.rpm", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer_kind(c.name), c.kind) << c.name;
    }
}

TEST(InstallerLaunch, StartsEachKindWithEveryArgumentOnItsOwn) {
    const auto exe = installer_launch("/tmp/ormel-update/Setup.EXE");
    EXPECT_EQ(exe.program, "cmd");
    EXPECT_EQ(exe.arguments,
              (std::vector<std::string>{"/C", "start", "", "/tmp/ormel-update/Setup.EXE", "/S",
                                        "/UPDATE", "/R"}));
    EXPECT_TRUE(exe.no_console_window);
    EXPECT_EQ(installer_launch("/t/Tool.msi").program, "cmd");

    const auto image = installer_launch("/tmp/ormel-update/Shell.AppImage");
    EXPECT_EQ(image.program, "/tmp/ormel-update/Shell.AppImage");
    EXPECT_TRUE(image.arguments.empty());
    EXPECT_FALSE(image.no_console_window);

    const auto deb = installer_launch("/tmp/ormel-update/pkg.deb");
    EXPECT_EQ(deb.program, "xdg-open");
    EXPECT_EQ(deb.arguments, std::vector<std::string>{"/tmp/ormel-update/pkg.deb"});
}

std::optional<std::string> decoded(std::string_view data) {
    auto bytes = decode_chunk_data(data);
    return bytes ? std::optional(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

TEST(DecodeChunkData, FollowsTheLenientRules) {
    // Lines of 76 columns of "Q", each 19 quanta of the bytes 0x41 0x04 0x10.
    std::string lines;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        lines += std::string(76, 'Q') + "\r\n";
        for (int j = 0; j < 19; ++j) {
            expected += "\x41\x04\x10";
        }
    }
    struct Case {
        std::string data;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QU JD\n", "ABC"},
        {"\tQ\rU\nJ D ", "ABC"},
        {"QUI", "AB"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QQ==!!@@ not base64 at all \xff", "A"},
        {"QQ=", "A"},
        {"Q", ""},
        {"=QUJD", ""},
        {"", ""},
        {" \t\r\n", ""},
        {"QU-D", std::nullopt},
        {"QU_D", std::nullopt},
        {"QUJD\v", std::nullopt},
        {"QUJD\f", std::nullopt},
        {"QUJ\xc3\xa9", std::nullopt},
        {"QUJDQUJD*", std::nullopt},
        {std::string("QU\0D", 4), std::nullopt},
        {"+/+/", "\xfb\xff\xbf"},
        {lines, expected},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decoded(c.data), c.bytes) << "'" << c.data.substr(0, 20) << "'";
    }
}

// Text of the 64 characters only, the same for every run.
std::string plain_base64(std::size_t size, std::mt19937& random) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text(size, 'A');
    for (char& c : text) {
        c = alphabet[random() % alphabet.size()];
    }
    return text;
}

TEST(DecodeChunkData, AgreesWithTheTableDecoderOnLongRuns) {
    std::mt19937 random(7);
    std::vector<std::string> texts;
    // Every length around the blocks of 32 and 64 characters, and each character of the
    // alphabet at every place of the first blocks (their edges are where classing by ranges goes
    // wrong).
    for (std::size_t size = 0; size <= 200; ++size) {
        texts.push_back(plain_base64(size, random));
    }
    for (char c : std::string_view("AZaz09+/")) {
        for (std::size_t at = 0; at < 128; ++at) {
            std::string text = plain_base64(160, random);
            text[at] = c;
            texts.push_back(std::move(text));
        }
    }
    // A byte that is not one of the 64 at every place of the first blocks: the range neighbours
    // of each class, bytes above 0x7F, white space, padding and a NUL.
    const std::string others = std::string("@[`{:,.-_*\x7f\x80\xc3\xff \t\r\n=") + '\0';
    for (char c : others) {
        for (std::size_t at = 0; at < 134; ++at) {
            std::string text = plain_base64(200, random);
            text[at] = c;
            texts.push_back(std::move(text));
        }
    }
    texts.push_back(plain_base64(1 << 20, random));
    std::vector<ChunkDecoderPath> paths;
    for (const auto path : {ChunkDecoderPath::avx2, ChunkDecoderPath::avx512}) {
        if (chunk_decoder_path_available(path)) {
            paths.push_back(path);
        }
    }
    for (const std::string& text : texts) {
        const auto table = decode_chunk_data_by_table(text);
        const auto check = [&](const auto& fast, int path) {
            ASSERT_EQ(fast.has_value(), table.has_value())
                << "path " << path << ", " << text.size() << " '" << text << "'";
            if (table) {
                ASSERT_EQ(*fast, *table)
                    << "path " << path << ", " << text.size() << " '" << text.substr(0, 200) << "'";
            }
        };
        check(decode_chunk_data(text), -1);
        for (const ChunkDecoderPath path : paths) {
            check(decode_chunk_data_by(text, path), static_cast<int>(path));
        }
    }
}

TEST(DecodeChunkData, DecodesTheVectorsOfRfc4648) {
    const auto file = solvane::testing::testdata_dir() / "base64-rfc4648.txt";
    std::ifstream in(file);
    if (!in) {
        GTEST_SKIP() << "no conformance data at " << file;
    }
    const std::regex vector(R"re(^\s*BASE64\("([^"]*)"\) = "([^"]*)")re");
    const std::regex hex_vector(R"re(BASE64\(0x([0-9a-f]+)\)\s*= "([^"]*)")re");
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, vector)) {
            EXPECT_EQ(decoded(match[2].str()), match[1].str()) << line;
            ++checked;
        } else if (std::regex_search(line, match, hex_vector)) {
            std::string bytes;
            const std::string hex = match[1].str();
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
                bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            }
            EXPECT_EQ(decoded(match[2].str()), bytes) << line;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 10);
}

TEST(ProgressPercent, RoundsHalvesUpAndCapsAtAHundred) {
    struct Case {
        std::uint64_t received;
        std::uint64_t total;
        std::int32_t percent;
    };
    const Case cases[] = {
        {1, 8, 13},  {1, 3, 33},        {2, 3, 67},    {0, 10, 0},
        {5, 4, 100}, {1500, 1000, 100}, {25, 100, 25}, {0, 0, -1},
        {7, 0, -1},  {1, 200, 1},       {1, 201, 0},   {UINT64_MAX, UINT64_MAX, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progress_percent(c.received, c.total), c.percent)
            << c.received << " of " << c.total;
    }
}

TEST(UpdateProgressPayload, IsCompactJsonInKeyOrder) {
    EXPECT_EQ(update_progress_payload(update_progress(25, 100)).dump(),
              R"({"received":25,"total":100,"percent":25})");
    EXPECT_EQ(update_progress_payload(update_progress(3, 0)).dump(),
              R"({"received":3,"total":0,"percent":-1})");
    EXPECT_EQ(update_progress_payload(update_progress(UINT64_MAX, UINT64_MAX)).dump(),
              R"({"received":18446744073709551615,"total":18446744073709551615,"percent":100})");
}

TEST(UpdateSlot, AHolderThatFailsPoisonsItForEveryLaterCommand) {
    UpdateSlot slot;
    EXPECT_TRUE(slot.with_download([](UpdateDownload& download) { download.total = 5; }));
    EXPECT_THROW((void)slot.with_download([](UpdateDownload& download) -> int {
        download.received = 3;
        throw std::runtime_error("failed while holding the lock");
    }),
                 std::runtime_error);
    EXPECT_TRUE(slot.poisoned());
    bool ran = false;
    EXPECT_FALSE(slot.with_download([&](UpdateDownload&) { ran = true; }));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace solvane::shell
