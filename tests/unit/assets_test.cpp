/*
 * Checks a table that maps paths to Brotli-compressed bytes and decompresses them on lookup, and
 * the choice of a MIME type from a path. The fixture compresses its own pages, so what get returns
 * can be compared with the original input, and it adds one truncated and one empty entry for the
 * failure cases.
 */
#include "framework/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input) {
    // The buffer starts at Brotli's worst-case size. The size variable passes that capacity in and
    // comes back as the number of bytes written, to which the buffer is then cut.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()));
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                      BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class AssetTableTest : public testing::Test {
protected:
    void SetUp() override {
        // Larger than one decoding chunk, and not compressible to almost nothing.
        for (std::uint32_t i = 0; i < 100'000; ++i) {
            // The product wraps at 32 bits and its top byte is kept, which scatters the values: 1
            // gives 0x9E and 2 gives 0x3C.
            big_.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> 24));
        }
        page_ = bytes("<!DOCTYPE html>\n<html><body></body></html>\n");
        stored_page_ = compress(page_);
        stored_big_ = compress(big_);
        // Without its last ten bytes the stream ends before the decoder is done.
        truncated_ = std::vector<std::uint8_t>(stored_big_.begin(), stored_big_.end() - 10);
        table_ = framework::AssetTable({{"/index.html", stored_page_},
                                        {"/big.bin", stored_big_},
                                        {"/cut.bin", truncated_},
                                        {"/empty.txt", {}}});
    }

    // The table points into these vectors, so they are declared before it and therefore destroyed
    // after it. Changing one after SetUp could leave the table with stale pointers.
    std::vector<std::uint8_t> page_, big_, stored_page_, stored_big_, truncated_;
    framework::AssetTable table_;
};

TEST_F(AssetTableTest, LookupIsExactAndDecompresses) {
    EXPECT_EQ(table_.get("/index.html"), page_);
    EXPECT_EQ(table_.get("/big.bin"), big_);
    // Paths are compared as given: no case folding, no added or removed slash, no index page for
    // "/" and no stripping of a query.
    for (const char* miss :
         {"/index.htm", "/index.html/", "index.html", "/INDEX.HTML", "/", "", "/index.html?x"}) {
        EXPECT_FALSE(table_.get(miss)) << miss;
        EXPECT_FALSE(table_.stored(miss)) << miss;
    }
}

TEST_F(AssetTableTest, StoredBytesAreBorrowedNotCopied) {
    const auto stored = table_.stored("/index.html");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data(), stored_page_.data());
    EXPECT_EQ(stored->size(), stored_page_.size());
}

// A decoding failure gives no result at all, not the part that was decoded before the error.
TEST_F(AssetTableTest, CorruptOrTruncatedEntriesGiveNothing) {
    EXPECT_FALSE(table_.get("/cut.bin"));
    EXPECT_FALSE(table_.get("/empty.txt"));  // an empty input is not a Brotli stream
}

// The extension is compared without regard to case, unlike the lookup path. "/html" has no dot, so
// it has no extension and gets the general binary type.
TEST(MimeType, FollowsTheExtension) {
    EXPECT_EQ(framework::mime_type_for("/index.html"), "text/html");
    EXPECT_EQ(framework::mime_type_for("/INDEX.HTML"), "text/html");
    EXPECT_EQ(framework::mime_type_for("/app.js"), "text/javascript");
    EXPECT_EQ(framework::mime_type_for("/style.css"), "text/css");
    EXPECT_EQ(framework::mime_type_for("/icon.png"), "image/png");
    EXPECT_EQ(framework::mime_type_for("/data.json"), "application/json");
    EXPECT_EQ(framework::mime_type_for("/font.woff2"), "font/woff2");
    EXPECT_EQ(framework::mime_type_for("/blob"), "application/octet-stream");
    EXPECT_EQ(framework::mime_type_for("/html"), "application/octet-stream");
}

}  // namespace
