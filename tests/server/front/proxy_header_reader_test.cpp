// Reading a PROXY header off a real non-blocking socket as its pieces arrive:
// the client's own bytes after it must stay in the socket, untouched.
#include "server/front/proxy_header_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using server::front::ProxyHeader;
using server::front::read_proxy_header;
using Status = ProxyHeader::Status;

// A connected pair of Unix stream sockets stands in for an accepted connection: a test writes to
// one end and runs the reader on the other. Only the reading end is non-blocking, so an empty
// socket gives NeedMore instead of hanging the test. close_writer() sets the descriptor to -1 so
// that TearDown() does not close it twice.
class SocketPair : public testing::Test {
  protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        reader_ = fds[0];
        writer_ = fds[1];
        ASSERT_EQ(fcntl(reader_, F_SETFL, O_NONBLOCK), 0);
    }
    void TearDown() override {
        ::close(reader_);
        if (writer_ >= 0) ::close(writer_);
    }
    void send_text(const std::string& text) {
        ASSERT_EQ(::send(writer_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    }
    void close_writer() {
        ::close(writer_);
        writer_ = -1;
    }
    // What is left in the socket after the header.
    std::string rest() {
        // An empty string means that nothing was waiting or that the writer has closed; the
        // non-blocking recv returns at once in both cases.
        std::string text(4096, '\0');
        const ssize_t n = ::recv(reader_, text.data(), text.size(), 0);
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return text;
    }

    int reader_ = -1, writer_ = -1;
    // Passed to every call on the same connection, so a header can be completed over several
    // calls.
    std::vector<unsigned char> buffer_;
};

const std::string V1 = "PROXY TCP4 192.0.2.1 198.51.100.2 56324 443\r\n";
// The explicit length is needed because the text holds NUL bytes: without it the string would end
// before its fifth byte.
const std::string V2_LOCAL("\r\n\r\n\0\r\nQUIT\n\x20\x00\x00\x00", 16);
const std::string CLIENT_BYTES = "\x16\x03\x01 hello";

TEST_F(SocketPair, TakesAWholeHeaderAndLeavesTheClientsBytes) {
    send_text(V1 + CLIENT_BYTES);
    const ProxyHeader header = read_proxy_header(reader_, buffer_);
    ASSERT_EQ(header.status, Status::Parsed);
    ASSERT_TRUE(header.source.has_value());
    EXPECT_EQ(net::format_socket_address(*header.source), "192.0.2.1:56324");
    EXPECT_EQ(rest(), CLIENT_BYTES);
}

TEST_F(SocketPair, WaitsForAHeaderThatComesInPieces) {
    EXPECT_EQ(read_proxy_header(reader_, buffer_).status, Status::NeedMore);  // nothing yet
    // The 16 bytes are cut as 5 + 9 + 2: first inside the signature, then just before the two-byte
    // payload length.
    send_text(V2_LOCAL.substr(0, 5));
    EXPECT_EQ(read_proxy_header(reader_, buffer_).status, Status::NeedMore);
    send_text(V2_LOCAL.substr(5, 9));
    EXPECT_EQ(read_proxy_header(reader_, buffer_).status, Status::NeedMore);
    // The last two header bytes share one send with the client's bytes, so reading everything
    // available would take too much.
    send_text(V2_LOCAL.substr(14) + CLIENT_BYTES);
    const ProxyHeader header = read_proxy_header(reader_, buffer_);
    EXPECT_EQ(header.status, Status::Parsed);
    EXPECT_EQ(header.length, 16u);
    EXPECT_FALSE(header.source.has_value());
    EXPECT_EQ(rest(), CLIENT_BYTES);
}

TEST_F(SocketPair, RefusesGarbageAndClosingEarly) {
    send_text(CLIENT_BYTES);
    EXPECT_EQ(read_proxy_header(reader_, buffer_).status, Status::Invalid);

    // A new connection gets its own buffer, since buffer_ has already served the refused one.
    std::vector<unsigned char> other;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    // The ten bytes are "PROXY TCP4", a valid beginning. A stream socket hands over what was sent
    // before it reports the close, so the refusal can only come on the second call.
    ASSERT_EQ(::send(fds[1], V1.data(), 10, 0), 10);
    ::close(fds[1]);
    EXPECT_EQ(read_proxy_header(fds[0], other).status, Status::NeedMore);  // the 10 bytes
    EXPECT_EQ(read_proxy_header(fds[0], other).status, Status::Invalid);   // then the close
    ::close(fds[0]);
}

}  // namespace
