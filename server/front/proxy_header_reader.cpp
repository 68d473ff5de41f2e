#include "server/front/proxy_header_reader.hpp"

#include <sys/socket.h>

#include <cerrno>

namespace server::front {

namespace {

// Moves `count` bytes that a peek has shown to be there into `buffer`.
bool consume(int socket, std::vector<unsigned char>& buffer, std::size_t count) {
    const std::size_t had = buffer.size();
    buffer.resize(had + count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::recv(socket, buffer.data() + had + got, count - got, 0);
        if (n <= 0 && errno != EINTR) return false;
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ProxyHeader read_proxy_header(int socket, std::vector<unsigned char>& buffer) {
    // Look first, then take only the header's part of what arrived.
    std::vector<unsigned char> seen(buffer);
    const std::size_t room = MAX_PROXY_HEADER_BYTES - buffer.size();
    seen.resize(buffer.size() + room);
    ssize_t peeked;
    do {
        peeked = ::recv(socket, seen.data() + buffer.size(), room, MSG_PEEK);
    } while (peeked < 0 && errno == EINTR);
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return parse_proxy_header(buffer);
    if (peeked <= 0) return {ProxyHeader::Status::Invalid, 0, std::nullopt};
    seen.resize(buffer.size() + static_cast<std::size_t>(peeked));

    ProxyHeader header = parse_proxy_header(seen);
    switch (header.status) {
        case ProxyHeader::Status::Invalid:
            return header;
        case ProxyHeader::Status::NeedMore:
            // All of it belongs to the header: nothing yet passes its end.
            if (!consume(socket, buffer, static_cast<std::size_t>(peeked)))
                return {ProxyHeader::Status::Invalid, 0, std::nullopt};
            return header;
        case ProxyHeader::Status::Parsed:
            if (!consume(socket, buffer, header.length - buffer.size()))
                return {ProxyHeader::Status::Invalid, 0, std::nullopt};
            return header;
    }
    return header;
}

}  // namespace server::front
