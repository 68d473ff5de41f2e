// libFuzzer target for the reply decoder: any bytes a server might send as a
// reply record. Checks that a decoded reply is consistent with its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "protocol/protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> record(data, size);
    const auto reply = protocol::decode_account_response(record);
    if (!reply) return 0;
    // A decoded reply is the flag, the count and the text at the front of the record.
    if (size < 9 || data[0] > 1 || reply->success != (data[0] == 1)) std::abort();
    if (reply->message.size() > size - 9 || !protocol::is_valid_utf8(reply->message)) std::abort();
    if (reply->message.compare(0, reply->message.size(), reinterpret_cast<const char*>(data + 9),
                               reply->message.size()) != 0)
        std::abort();
    // Re-encoding gives back the bytes the decoder used.
    const protocol::Bytes encoded =
        protocol::encode_account_response(reply->success, reply->message);
    if (encoded.size() > size || !std::equal(encoded.begin(), encoded.end(), data)) std::abort();
    return 0;
}
