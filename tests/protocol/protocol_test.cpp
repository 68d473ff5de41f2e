// The account protocol's bytes: requests, replies, frames and the server's
// request decoder.
#include "protocol/protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes int so that values such as 0xFF can be written without a cast; each is cut to its low
// byte.
protocol::Bytes bytes(std::initializer_list<int> values) {
    protocol::Bytes out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

protocol::Bytes concat(std::initializer_list<protocol::Bytes> parts) {
    protocol::Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

protocol::Bytes text_bytes(std::string_view text) {
    return protocol::Bytes(text.begin(), text.end());
}

// Builds the counts independently of the encoder under test, lowest byte first: 6 becomes 06
// followed by seven zero bytes.
protocol::Bytes u64_le(std::uint64_t value) {
    protocol::Bytes out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

// Each text follows its own eight-byte count, so the record has 8 + 4 + 8 + 6 = 26 bytes. The
// frame prefix in front holds that length as 0x1A, highest byte first, unlike the little-endian
// counts inside the record.
TEST(AccountRequestEncoding, CreateAccountWorkedExample) {
    const protocol::Bytes record = protocol::encode_create_account_request("abcd", "s3cr3t");
    const protocol::Bytes expected =
        concat({bytes({4, 0, 0, 0, 0, 0, 0, 0}), text_bytes("abcd"),
                bytes({6, 0, 0, 0, 0, 0, 0, 0}), text_bytes("s3cr3t")});
    EXPECT_EQ(record, expected);
    ASSERT_EQ(record.size(), 26u);
    // Reserved once at its final size: no reallocation left copies behind.
    EXPECT_EQ(record.capacity(), record.size());
    const auto prefix = protocol::frame_prefix(static_cast<std::uint32_t>(record.size()));
    EXPECT_EQ(protocol::Bytes(prefix.begin(), prefix.end()), bytes({0x00, 0x00, 0x00, 0x1A}));
}

TEST(AccountRequestEncoding, ChangePasswordCountsBytesOfNonAsciiOldPassword) {
    const std::string old_password = "p\xC3\xA4ss\xE2\x82\xAC";  // "päss€": 5 characters, 8 bytes
    const protocol::Bytes record =
        protocol::encode_change_password_request("user 1", old_password, "newpass");
    const protocol::Bytes expected =
        concat({u64_le(6), text_bytes("user 1"), u64_le(8), text_bytes(old_password), u64_le(7),
                text_bytes("newpass")});
    EXPECT_EQ(record, expected);
    // Three counts of eight bytes make 24, and the texts add 6, 8 and 7, which gives 45. Counting
    // characters would have given 5 for the old password and broken the record.
    EXPECT_EQ(record.size(), 24u + 6 + 8 + 7);
    EXPECT_EQ(record.capacity(), record.size());
}

TEST(AccountRequestEncoding, EmptyTextsAreJustTheirCounts) {
    // An empty text still takes its eight count bytes, so the record is 16 zero bytes and not
    // empty.
    EXPECT_EQ(protocol::encode_create_account_request("", ""), concat({u64_le(0), u64_le(0)}));
}

TEST(FramePrefix, IsBigEndianRecordLength) {
    const auto prefix = protocol::frame_prefix(0x01020304);
    EXPECT_EQ(protocol::Bytes(prefix.begin(), prefix.end()), bytes({1, 2, 3, 4}));
    // The largest value has the top bit set in every byte, which would show up a sign extension
    // when the bytes are put together again.
    for (std::uint32_t length : {0u, 0x1Au, 0x10000u, 0xFFFFFFFFu})
        EXPECT_EQ(protocol::parse_frame_prefix(protocol::frame_prefix(length)), length);
}

TEST(AccountResponseDecoding, WorkedExamples) {
    const auto accepted =
        protocol::decode_account_response(concat({bytes({1}), u64_le(3), text_bytes("abc")}));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->success);
    EXPECT_EQ(accepted->message, "abc");

    // Nine zero bytes are the shortest complete reply: flag 0 for a refusal and a count of 0.
    const auto refused = protocol::decode_account_response(bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->message, "");
}

struct DecodeCase {
    const char* name;
    protocol::Bytes record;
    // Empty when the record must be refused; otherwise the flag and text that the decoder has to
    // return.
    std::optional<protocol::AccountResponse> expected;
};
// GoogleTest finds this overload by the argument's type and uses it in failure messages, which
// then show the name instead of the raw record.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class AccountResponseDecodingCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AccountResponseDecodingCases, DecodesOrFails) {
    const auto& c = GetParam();
    const auto decoded = protocol::decode_account_response(c.record);
    // Must stop the test when the two differ, because the comparison below reads both optionals
    // after testing only one.
    ASSERT_EQ(decoded.has_value(), c.expected.has_value());
    if (decoded) {
        EXPECT_EQ(decoded->success, c.expected->success);
        EXPECT_EQ(decoded->message, c.expected->message);
    }
}

const protocol::Bytes kAbc = text_bytes("abc");

// The names at the end become part of the test names, so each must be unique and made of letters,
// digits or underscores. CountTwoToThe32PlusThree would pass as "abc" if the count were cut to 32
// bits, leaving 3. CountAllOnes would wrap to 8 if the 9 leading bytes were added to it before the
// comparison. SequenceCutByCount has the missing byte in the record but outside the count, so the
// text alone must be checked.
INSTANTIATE_TEST_SUITE_P(
    Records, AccountResponseDecodingCases,
    ::testing::Values(
        DecodeCase{"Empty", {}, std::nullopt}, DecodeCase{"FlagAlone", bytes({1}), std::nullopt},
        DecodeCase{"FlagTwo", concat({bytes({2}), u64_le(0)}), std::nullopt},
        DecodeCase{"FlagFF", concat({bytes({0xFF}), u64_le(0)}), std::nullopt},
        DecodeCase{"CountTruncated", bytes({1, 3, 0, 0, 0, 0, 0, 0}), std::nullopt},
        DecodeCase{"CountBeyondRemaining", concat({bytes({1}), u64_le(4), kAbc}), std::nullopt},
        DecodeCase{"TextTruncated", concat({bytes({0}), u64_le(3), text_bytes("ab")}),
                   std::nullopt},
        // The upper four bytes of the count must be zero even when the frame
        // holds enough bytes for the low part.
        DecodeCase{"CountTwoToThe32", concat({bytes({1}), u64_le(1ull << 32), kAbc}), std::nullopt},
        DecodeCase{"CountTwoToThe32PlusThree", concat({bytes({1}), u64_le((1ull << 32) + 3), kAbc}),
                   std::nullopt},
        DecodeCase{"CountAllOnes", concat({bytes({1}), u64_le(~0ull), kAbc}), std::nullopt},
        DecodeCase{"LoneContinuationByte", concat({bytes({1}), u64_le(1), bytes({0x80})}),
                   std::nullopt},
        DecodeCase{"OverlongSlash", concat({bytes({0}), u64_le(2), bytes({0xC0, 0xAF})}),
                   std::nullopt},
        DecodeCase{"Surrogate", concat({bytes({0}), u64_le(3), bytes({0xED, 0xA0, 0x80})}),
                   std::nullopt},
        DecodeCase{"BeyondU10FFFF",
                   concat({bytes({0}), u64_le(4), bytes({0xF4, 0x90, 0x80, 0x80})}), std::nullopt},
        DecodeCase{"SequenceCutByCount", concat({bytes({0}), u64_le(1), bytes({0xC3, 0xA4})}),
                   std::nullopt},
        DecodeCase{"TrailingBytesIgnored", concat({bytes({1}), u64_le(3), kAbc, bytes({9, 9, 9})}),
                   protocol::AccountResponse{true, "abc"}},
        DecodeCase{"EmptyAccepted", concat({bytes({1}), u64_le(0)}),
                   protocol::AccountResponse{true, ""}},
        DecodeCase{"RefusalWithText", concat({bytes({0}), u64_le(5), text_bytes("taken")}),
                   protocol::AccountResponse{false, "taken"}},
        DecodeCase{"FourByteSequenceCut",
                   concat({bytes({1}), u64_le(7), text_bytes("\xC3\xA4\xE2\x82\xAC\xF0\x9F")}),
                   std::nullopt},
        DecodeCase{"FourByteCharacter",
                   concat({bytes({1}), u64_le(6), text_bytes("ok\xF0\x9F\x98\x80")}),
                   protocol::AccountResponse{true, "ok\xF0\x9F\x98\x80"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Validation, CodePointBoundaries) {
    // These are the edges of each encoded length: U+007F, U+0080 and U+07FF, U+0800 and U+FFFF,
    // U+10000 and U+10FFFF. U+D7FF and U+E000 are the neighbours of the surrogate range.
    for (std::string_view good :
         {"", "plain ASCII", "\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
          "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(protocol::is_valid_utf8(good)) << testing::PrintToString(good);
    // Just past those edges: C1 BF, E0 9F BF and F0 8F BF BF are overlong forms, ED BF BF is a
    // surrogate and F4 90 80 80 would be U+110000. The last three are a cut sequence, a wrong
    // second byte and a lead byte at the end of the text.
    for (std::string_view bad :
         {"\x80", "\xBF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF",
          "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF", "\xE2\x82",
          "\xE2\x28\xA1", "a\xC3"})
        EXPECT_FALSE(protocol::is_valid_utf8(bad)) << testing::PrintToString(bad);
}

TEST(AccountResponseEncoding, RoundTripsThroughDecoder) {
    for (bool success : {false, true}) {
        // The last literal is split before its "e" because a hex escape takes in every hex digit
        // that follows: unsplit, \x9F and the e would be read as one value too large for a char.
        for (std::string message : {"", "Account created",
                                    "Gr\xC3\xBC\xC3\x9F"
                                    "e"}) {
            const auto decoded = protocol::decode_account_response(
                protocol::encode_account_response(success, message));
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->success, success);
            EXPECT_EQ(decoded->message, message);
        }
    }
}

// The record carries no type field, so the number of texts decides: two make an account request,
// three a password change.
TEST(AccountRequestDecoding, TellsRequestsApartByShape) {
    const auto create =
        protocol::decode_account_request(protocol::encode_create_account_request("abcd", "pass"));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->kind, protocol::DecodedRequest::Kind::CreateAccount);
    EXPECT_EQ(create->create.username, "abcd");
    EXPECT_EQ(create->create.password, "pass");

    const auto change = protocol::decode_account_request(
        protocol::encode_change_password_request("abcd", "\xC3\xA4lt", "neu1"));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->kind, protocol::DecodedRequest::Kind::ChangePassword);
    EXPECT_EQ(change->change.username, "abcd");
    EXPECT_EQ(change->change.old_password, "\xC3\xA4lt");
    EXPECT_EQ(change->change.new_password, "neu1");
}

TEST(AccountRequestDecoding, RefusesOtherShapes) {
    const protocol::Bytes two = protocol::encode_create_account_request("abcd", "pass");
    // The first 12 bytes are the count and the four letters of "abcd", so one complete text is
    // left.
    const protocol::Bytes one(two.begin(), two.begin() + 12);
    // Two empty texts are added to get four, since adding a single one would give the three texts
    // of a password change. In the last case the low half of the count is zero, so a decoder that
    // looked at 32 bits would see two empty texts.
    const std::vector<protocol::Bytes> refused = {
        {},
        one,
        concat({two, bytes({0})}),                      // a stray byte after the texts
        concat({two, u64_le(0), u64_le(0)}),            // four texts
        concat({u64_le(1), bytes({0xFF}), u64_le(0)}),  // not UTF-8
        concat({u64_le(1ull << 32), u64_le(0)}),        // count too large
    };
    for (const auto& record : refused)
        EXPECT_FALSE(protocol::decode_account_request(record)) << testing::PrintToString(record);
}

}  // namespace
