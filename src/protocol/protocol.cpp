/*
 * Writes account records into byte vectors and reads them back. The encoders append
 * length-prefixed texts; the decoders walk a record with RecordReader, whose reads give nullopt
 * when the bytes run short, so a malformed record is refused as a whole. The prefix functions work
 * apart from this: they convert a record's size in big-endian order, while the lengths inside a
 * record are little-endian.
 */
#include "protocol/protocol.hpp"

#include <limits>

namespace protocol {
namespace {

constexpr std::uint64_t kMaxTextLength = std::numeric_limits<std::uint32_t>::max();

// The lowest byte goes first: 258 becomes 02 01 and six zero bytes.
void append_u64_le(Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void append_text(Bytes& out, std::string_view text) {
    append_u64_le(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

// Adds up the sizes first so that the buffer is allocated once: "ab" and "xyz" need (8 + 2) + (8 +
// 3) = 21 bytes.
Bytes encode_texts(std::initializer_list<std::string_view> texts) {
    std::size_t size = 0;
    for (auto t : texts) size += 8 + t.size();
    Bytes out;
    out.reserve(size);
    for (auto t : texts) append_text(out, t);
    return out;
}

// Reads little-endian records front to back; every read checks what remains.
class RecordReader {
  public:
    explicit RecordReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    // The reads keep pos_ at or below the size, so this unsigned subtraction cannot wrap.
    std::size_t remaining() const { return bytes_.size() - pos_; }

    std::optional<unsigned char> byte() {
        if (remaining() < 1) return std::nullopt;
        return bytes_[pos_++];
    }

    std::optional<std::uint64_t> u64_le() {
        if (remaining() < 8) return std::nullopt;
        std::uint64_t v = 0;
        // Each byte is widened before the shift; as a plain int it could not be shifted by up to
        // 56 bits.
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += 8;
        return v;
    }

    // A length-prefixed UTF-8 text; the length is checked before anything is copied.
    std::optional<std::string> text() {
        const auto length = u64_le();
        // Comparing the length with what remains, instead of adding it to pos_, keeps a huge
        // length from overflowing the sum. A length of zero passes and gives an empty text.
        if (!length || *length > kMaxTextLength || *length > remaining()) return std::nullopt;
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_),
                      static_cast<std::size_t>(*length));
        pos_ += static_cast<std::size_t>(*length);
        if (!is_valid_utf8(s)) return std::nullopt;
        return s;
    }

  private:
    std::span<const unsigned char> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

Bytes encode_create_account_request(std::string_view username, std::string_view password) {
    return encode_texts({username, password});
}

Bytes encode_change_password_request(std::string_view username, std::string_view old_password,
                                     std::string_view new_password) {
    return encode_texts({username, old_password, new_password});
}

Bytes encode_account_response(bool success, std::string_view message) {
    Bytes out;
    out.reserve(1 + 8 + message.size());
    out.push_back(success ? 1 : 0);
    append_text(out, message);
    return out;
}

std::optional<AccountResponse> decode_account_response(std::span<const unsigned char> record) {
    RecordReader reader(record);
    const auto flag = reader.byte();
    if (!flag || *flag > 1) return std::nullopt;
    auto message = reader.text();
    if (!message) return std::nullopt;
    // Bytes after the text are ignored.
    return AccountResponse{*flag == 1, std::move(*message)};
}

std::optional<DecodedRequest> decode_account_request(std::span<const unsigned char> record) {
    RecordReader reader(record);
    std::string texts[3];
    int count = 0;
    while (reader.remaining() > 0) {
        // Bytes left after three texts refuse the record, which also keeps the index inside the
        // array.
        if (count == 3) return std::nullopt;
        auto t = reader.text();
        if (!t) return std::nullopt;
        texts[count++] = std::move(*t);
    }
    DecodedRequest request{};
    if (count == 2) {
        request.kind = DecodedRequest::Kind::CreateAccount;
        request.create = {std::move(texts[0]), std::move(texts[1])};
    } else if (count == 3) {
        request.kind = DecodedRequest::Kind::ChangePassword;
        request.change = {std::move(texts[0]), std::move(texts[1]), std::move(texts[2])};
    } else {
        // Reached with an empty record or a single text.
        return std::nullopt;
    }
    return request;
}

// The highest byte goes first: 258 becomes 00 00 01 02.
std::array<unsigned char, 4> frame_prefix(std::uint32_t record_size) {
    return {static_cast<unsigned char>(record_size >> 24),
            static_cast<unsigned char>(record_size >> 16),
            static_cast<unsigned char>(record_size >> 8), static_cast<unsigned char>(record_size)};
}

std::uint32_t parse_frame_prefix(std::span<const unsigned char, 4> prefix) {
    return (std::uint32_t{prefix[0]} << 24) | (std::uint32_t{prefix[1]} << 16) |
           (std::uint32_t{prefix[2]} << 8) | std::uint32_t{prefix[3]};
}

// Decodes one code point per round and checks its value: E2 82 AC starts as 0x2, grows to 0x82 and
// ends as 0x20AC. Empty text is valid.
bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before its missing bytes are read.
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by sequence length, 2 to 4. C0 80 decodes to 0, below the 0x80 that two bytes
        // must reach, so it is refused as overlong.
        static constexpr std::uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace protocol
