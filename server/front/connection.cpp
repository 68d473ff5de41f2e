/*
 * Carries one connection through its whole exchange on the calling thread: handshake, length
 * prefix, request body, the service's answer and the reply. A step that fails ends the exchange
 * early, and its outcome text travels back through ExchangeResult. serve_connection then logs and
 * counts that one result, so success and failure leave by the same path. Reading works against one
 * shared deadline, while each reply gets a fresh one.
 */
#include "server/front/connection.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "net/sockets.hpp"
#include "protocol/protocol.hpp"
#include "server/front/address_limit.hpp"
#include "server/front/tls_stream.hpp"
#include "server/log/request_log.hpp"

namespace server::front {

namespace {

// kind only views its text, so it must point at string literals, as it does here; outcome owns its
// text because it may be put together at run time.
struct ExchangeResult {
    std::string_view kind = "unknown";
    std::string outcome;
};

// Every kind but CreateAccount is named "change-password", so a new kind needs its own case here.
std::string_view kind_name(protocol::DecodedRequest::Kind kind) {
    return kind == protocol::DecodedRequest::Kind::CreateAccount ? "create-account"
                                                                 : "change-password";
}

std::string failure_name(IoResult result, std::string_view failed) {
    return std::string(result == IoResult::TimedOut ? "timeout" : failed);
}

// Writes the reply frame; returns the outcome to log.
std::string send_reply(TlsStream& stream, bool success, std::string_view message,
                       std::string_view outcome, std::chrono::milliseconds timeout) {
    // Prefix and record go into one buffer, so that a single write under a single deadline covers
    // the whole frame.
    const protocol::Bytes record = protocol::encode_account_response(success, message);
    const auto prefix = protocol::frame_prefix(static_cast<std::uint32_t>(record.size()));
    protocol::Bytes frame(prefix.begin(), prefix.end());
    frame.insert(frame.end(), record.begin(), record.end());
    const IoResult written = stream.write_all(frame, net::Deadline::after(timeout));
    // The original outcome is kept in front: "too-large" becomes "too-large,reply-not-sent".
    if (written != IoResult::Done) return std::string(outcome) + ",reply-not-sent";
    stream.send_close_notify();
    return std::string(outcome);
}

// Reads and drops what the client still sends, up to `limit` bytes or the
// deadline, whichever ends first.
void discard_incoming(net::NativeSocket socket, std::size_t limit, const net::Deadline& deadline) {
    std::array<unsigned char, 16 * 1024> sink;
    std::size_t dropped = 0;
    // Reads the socket beneath the TLS stream, so the bytes are dropped undecrypted. The limit is
    // checked before each read, so the total can pass it by less than one 16 KiB buffer. A
    // transient error leads to a wait and another try; end of stream, another error or a failed
    // wait ends the loop.
    while (dropped < limit) {
        const std::ptrdiff_t got = net::receive_some(socket, sink.data(), sink.size());
        if (got > 0) {
            dropped += static_cast<std::size_t>(got);
        } else if (got == 0 || !net::last_error_is_transient() ||
                   !net::wait_for_socket(socket, net::Readiness::Readable, deadline)) {
            return;
        }
    }
}

ExchangeResult exchange(const AcceptedConnection& connection, const ConnectionSettings& settings) {
    // With the default of 3 s, a handshake that takes 2 s leaves 1 s for prefix and body together.
    const net::Deadline deadline = net::Deadline::after(settings.request_timeout);
    // This reference keeps the context alive for the whole exchange, even if the identity lets go
    // of it meanwhile. It is declared before the stream so that it is destroyed after it.
    const std::shared_ptr<SSL_CTX> context = settings.tls->current();
    TlsStream stream(context.get(), connection.socket.get());
    if (!stream.valid()) return {"unknown", "tls-error"};

    if (const auto r = stream.handshake(deadline); r != IoResult::Done)
        return {"unknown", failure_name(r, "handshake-failed")};

    std::array<unsigned char, 4> prefix{};
    if (const auto r = stream.read_exact(prefix, deadline); r != IoResult::Done)
        return {"unknown", failure_name(r, "incomplete-request")};
    const std::uint32_t length = protocol::parse_frame_prefix(prefix);
    if (length > MAX_REQUEST_BYTES) {
        std::string outcome = send_reply(stream, false, service::REQUEST_TOO_LARGE_MESSAGE,
                                         "too-large", settings.reply_timeout);
        ::shutdown(connection.socket.get(), SHUT_WR);  // the refusal is all we send
        discard_incoming(connection.socket.get(),
                         std::min<std::size_t>(length, MAX_DISCARDED_BYTES),
                         net::Deadline::after(DISCARD_TIME));
        return {"unknown", std::move(outcome)};
    }

    // The length is at most MAX_REQUEST_BYTES here, which bounds the allocation. Zero gives an
    // empty record, which still goes to the decoder.
    protocol::Bytes record(length);
    if (const auto r = stream.read_exact(record, deadline); r != IoResult::Done)
        return {"unknown", failure_name(r, "incomplete-request")};
    const auto request = protocol::decode_account_request(record);
    if (!request)
        return {"unknown", send_reply(stream, false, service::INVALID_REQUEST_MESSAGE,
                                      "invalid-request", settings.reply_timeout)};

    const service::ServiceReply reply =
        settings.service->handle(*request, peer_address(connection.peer));
    // The penalty is in force before the client reads "Too many attempts":
    // a client that asks again the moment it has the reply must wait it too.
    if (reply.outcome.starts_with(service::THROTTLED_ADDRESS_OUTCOME) && settings.penalties)
        settings.penalties->mark(peer_address(connection.peer), AddressPenalties::Clock::now());
    return {kind_name(request->kind), send_reply(stream, reply.success, reply.message,
                                                 reply.outcome, settings.reply_timeout)};
}

}  // namespace

// Owns the connection, so its socket, address slot and open count last through logging and metrics
// and are given up when the call ends.
void serve_connection(AcceptedConnection connection, const ConnectionSettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    const ExchangeResult result = exchange(connection, settings);
    log::log_request(result.kind, result.outcome, connection.peer);
    if (settings.metrics) {
        settings.metrics->request(result.kind, result.outcome);
        settings.metrics->request_duration(std::chrono::steady_clock::now() - start);
    }
}

}  // namespace server::front
