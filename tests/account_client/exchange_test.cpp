// Whole exchanges against test TLS servers: replies that come back unchanged,
// and every way a server can fail the client, which must end as
// "Connection failed" without hanging or crashing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "account_client/account_connection.hpp"
#include "account_client/account_requests.hpp"
#include "largest_allocation.hpp"
#include "support/test_sockets.hpp"
#include "support/tls_test_server.hpp"

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::MAX_REPLY_LENGTH;
using account_client::change_password;
using account_client::create_account;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The result each failing exchange must give. It is compared as a whole, so both a false flag and
// exactly this text are required.
const AccountRequestOutcome kConnectionFailed{false, "Connection failed"};

protocol::Bytes concat(const protocol::Bytes& a, const protocol::Bytes& b) {
    protocol::Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Builds a reply body by hand: one flag byte, an eight-byte text count, then the text. Flag and
// count are taken separately from the text, so a test can send a body whose fields contradict each
// other, such as a count far larger than the two text bytes that follow.
protocol::Bytes reply_record(unsigned char flag, std::uint64_t count, const protocol::Bytes& text) {
    protocol::Bytes out{flag};
    // The lowest byte goes first: a count of 2 becomes 02 followed by seven zero bytes, and ~0ull
    // becomes eight FF bytes.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(count >> (8 * i)));
    return concat(out, text);
}

protocol::Bytes text(std::string_view t) {
    return protocol::Bytes(t.begin(), t.end());
}

// Server and client side of each test share one identity: options() makes the server present it
// and endpoint_for() hands its DER form to the client. The certificate check can therefore pass,
// and a failure comes from what the server does in the exchange.
class AccountExchange : public ::testing::Test {
  protected:
    static TestServerOptions options() {
        return TestServerOptions{.identity = localhost_identity()};
    }
    // The default of 10 s is meant to be out of reach for a server that answers or closes at once.
    // Tests about the deadline pass a much shorter one.
    static AccountEndpoint endpoint_for(const TlsTestServer& server,
                                        std::chrono::milliseconds deadline = 10s) {
        return test_endpoint(server.port(), localhost_identity().der(), deadline);
    }
};

struct ReplyCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    bool success;
    std::string message;
    // Whether the server sends a TLS close_notify after the reply before it closes; the reply must
    // be accepted either way.
    bool close_notify;
};
// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the object.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class AccountExchangeReplies : public AccountExchange,
                               public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AccountExchangeReplies, CreateAccountReturnsReplyUnchanged) {
    const auto& c = GetParam();
    // The reply is encoded from the same flag and text the outcome is compared with below, so an
    // accepted and a refused request take the same path, and an empty text has to come back as an
    // empty text.
    TlsTestServer server(
        options(), answer_with(framed(protocol::encode_account_response(c.success, c.message)),
                               c.close_notify));
    const auto outcome = create_account("abcd", "s3cret", endpoint_for(server));
    EXPECT_EQ(outcome, (AccountRequestOutcome{c.success, c.message}));
    const auto& seen = server.finish();
    // ASSERT, not EXPECT: it leaves the test when there is no record, so seen[0] is never read
    // from an empty list. Exactly one connection also shows that the client did not retry.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].request, protocol::encode_create_account_request("abcd", "s3cret"));
}

TEST_P(AccountExchangeReplies, ChangePasswordReturnsReplyUnchanged) {
    const auto& c = GetParam();
    TlsTestServer server(
        options(), answer_with(framed(protocol::encode_account_response(c.success, c.message)),
                               c.close_notify));
    // The old password starts with a two-byte UTF-8 character, so the request comparison below
    // also covers non-ASCII input. The escape ends at the "l", which is no hex digit.
    const auto outcome = change_password("abcd", "\xC3\xB6ld", "newpass", endpoint_for(server));
    EXPECT_EQ(outcome, (AccountRequestOutcome{c.success, c.message}));
    const auto& seen = server.finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].request,
              protocol::encode_change_password_request("abcd", "\xC3\xB6ld", "newpass"));
}

// The server closes right after the reply; without a close_notify unless asked.
INSTANTIATE_TEST_SUITE_P(
    Replies, AccountExchangeReplies,
    ::testing::Values(ReplyCase{"Accepted", true, "Account created", false},
                      ReplyCase{"Refused", false, "That user name is taken", false},
                      ReplyCase{"AcceptedEmpty", true, "", false},
                      ReplyCase{"RefusedEmpty", false, "", false},
                      ReplyCase{"NonAsciiText", true,
                                "Gr\xC3\xBC\xC3\x9F"
                                "e \xE2\x9C\x93",
                                false},
                      ReplyCase{"ThenCloseNotify", true, "Password changed", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountExchange, ReplyOfExactlyTheBoundIsRead) {
    // The flag takes 1 byte and the text count 8, so a text of MAX_REPLY_LENGTH - 9 bytes makes a
    // body of exactly MAX_REPLY_LENGTH. The case OnePastTheBound below uses one byte more and must
    // fail.
    const std::string message(MAX_REPLY_LENGTH - 9, 'x');
    TlsTestServer server(options(), reply(true, message));
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint_for(server)),
              (AccountRequestOutcome{true, message}));
}

struct FailingServerCase {
    const char* name;
    // A factory, called in the test body. The reply bytes are thus put together when the test
    // runs, not while the parameters are being registered.
    std::function<ServerBehaviour()> behaviour;
};
void PrintTo(const FailingServerCase& c, std::ostream* os) {
    *os << c.name;
}

class AccountExchangeFailures : public AccountExchange,
                                public ::testing::WithParamInterface<FailingServerCase> {};

TEST_P(AccountExchangeFailures, EndsAsConnectionFailed) {
    TlsTestServer server(options(), GetParam().behaviour());
    const auto started = Clock::now();
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint_for(server)), kConnectionFailed);
    // 8 s lies below the client's own 10 s deadline, so a client that missed the fault and merely
    // ran into its deadline would fail here although the outcome is the same.
    EXPECT_LT(Clock::now() - started, 8s) << "the exchange waited for the server's own limits";
}

// A complete valid reply that the cases below cut short: 4 bytes of length prefix, 9 of flag and
// count, 15 of text, 28 in all. PrefixOnly keeps the first 4 and PartReply the first 25.
const protocol::Bytes kReply = framed(protocol::encode_account_response(true, "Account created"));

// The cases follow the exchange in order: no request read, no answer, an answer cut off, then
// complete frames with a bad body. In TextCountAllOnes the count is 2^64 - 1 with two bytes of
// text; adding the 9 header bytes to it in 64 bits would wrap round to 8, so a bounds check
// written as a sum would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Servers, AccountExchangeFailures,
    ::testing::Values(
        FailingServerCase{"ClosesBeforeRequest", [] { return [](ServerConnection&) {}; }},
        FailingServerCase{"ClosesWithoutAnswer",
                          [] { return [](ServerConnection& c) { c.read_request(); }; }},
        FailingServerCase{
            "PrefixOnly",
            [] { return answer_with(protocol::Bytes(kReply.begin(), kReply.begin() + 4)); }},
        FailingServerCase{
            "PartReply",
            [] { return answer_with(protocol::Bytes(kReply.begin(), kReply.end() - 3)); }},
        FailingServerCase{
            "PartReplyThenCloseNotify",
            [] { return answer_with(protocol::Bytes(kReply.begin(), kReply.end() - 3), true); }},
        FailingServerCase{"ZeroLengthReply", [] { return answer_with(framed({})); }},
        FailingServerCase{"InvalidUtf8Text",
                          [] {
                              // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte
                              // (those run from 0x80 to 0xBF). Flag and count are right, so the
                              // text alone is at fault.
                              return answer_with(framed(reply_record(1, 2, {0xC3, 0x28})));
                          }},
        FailingServerCase{"FlagTwo",
                          [] { return answer_with(framed(reply_record(2, 2, text("ok")))); }},
        FailingServerCase{"TextCountAllOnes",
                          [] { return answer_with(framed(reply_record(1, ~0ull, text("ok")))); }},
        FailingServerCase{"OnePastTheBound",
                          [] {
                              // One flag byte and 8 count bytes bring this to MAX_REPLY_LENGTH +
                              // 1.
                              const std::string message(MAX_REPLY_LENGTH - 8, 'x');
                              return reply(true, message);
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountExchange, HugeAnnouncedReplyIsRefusedBeforeAnyBuffer) {
    // The server announces 4 GiB - 1 bytes and then waits: a client that made
    // the buffer first would allocate it (refused here) or wait for the data.
    TlsTestServer server(options(), [](ServerConnection& c) {
        if (!c.read_request()) return;
        // Four FF bytes as the length prefix, then the first three bytes of a body that never
        // continues.
        c.send(protocol::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0});
        c.wait_for_client_close(10s);
    });
    // Made after the server, so that setting it up is not measured. Watching is per thread, so
    // what the server allocates on another thread does not count either.
    LargestAllocation largest;
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint_for(server)), kConnectionFailed);
    // The outcome alone would not prove the point, as a refused allocation could also end as a
    // failed connection. The refused size is still recorded, so it would show up here against the
    // limit of 1 MiB.
    EXPECT_LT(largest.bytes(), std::size_t{1} << 20);
}

// Neither a silent server nor one that sends a byte at a time may hold the
// exchange past its one deadline.
TEST_F(AccountExchange, SilentServerEndsAtDeadline) {
    TlsTestServer server(options(), [](ServerConnection& c) {
        c.read_request();
        // The server holds on for 20 s, twice the bound checked below, so a client without a
        // deadline fails the test instead of hanging it.
        c.wait_for_client_close(20s);
    });
    const auto started = Clock::now();
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint_for(server, 500ms)), kConnectionFailed);
    EXPECT_LT(Clock::now() - started, 10s);
}

// A limit that started anew with each read would never run out here, since a byte arrives every
// 100 ms. Only a limit on the whole exchange ends it, after about seven bytes at most.
TEST_F(AccountExchange, TricklingServerEndsAtDeadline) {
    TlsTestServer server(options(), [](ServerConnection& c) {
        if (!c.read_request()) return;
        // 210 bytes at one per 100 ms: each read makes progress, the whole
        // reply would take 21 s.
        c.send_slowly(framed(protocol::encode_account_response(true, std::string(200, 'x'))), 100ms,
                      25s);
    });
    const auto started = Clock::now();
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint_for(server, 700ms)), kConnectionFailed);
    EXPECT_LT(Clock::now() - started, 10s);
}

// The client is stuck before it can send a request, so this shows that the deadline covers the TLS
// handshake as well as the reply.
TEST_F(AccountExchange, ServerThatNeverHandshakesEndsAtDeadline) {
    // Accepts TCP connections (the kernel completes them) and never says anything.
    test_support::LoopbackListener listener;
    const auto started = Clock::now();
    EXPECT_EQ(create_account("abcd", "s3cret",
                             test_endpoint(listener.port(), localhost_identity().der(), 500ms)),
              kConnectionFailed);
    EXPECT_LT(Clock::now() - started, 10s);
}

TEST_F(AccountExchange, NothingListening) {
    // The system picks the port, which avoids a fixed number that some other program might be
    // listening on. The temporary listener is destroyed at the end of its statement.
    std::uint16_t port;
    { port = test_support::LoopbackListener().port(); }  // bound once, now closed
    EXPECT_EQ(create_account("abcd", "s3cret", test_endpoint(port, localhost_identity().der())),
              kConnectionFailed);
}

// The parameter is the highest TLS version the server offers. With TLS 1.3 the client may send as
// soon as its own last handshake message is out, so there the close can also fall in the middle of
// the write.
class ServerClosingDuringLargeWrite : public AccountExchange,
                                      public ::testing::WithParamInterface<int> {};

// SIGPIPE keeps its default action here: a write that raised it would end the
// test program. The server closes as soon as its side of the handshake is
// done; with TLS 1.2 that is before the client can send anything, so the
// client writes to a connection that is already closed.
TEST_P(ServerClosingDuringLargeWrite, FailsWithoutKillingTheProgram) {
    TestServerOptions closing = options();
    closing.max_version = GetParam();
    TlsTestServer server(closing, [](ServerConnection&) {});
    // 8 MiB, far more than socket buffers usually hold, so the write cannot simply vanish into the
    // kernel and succeed before the close is noticed.
    const std::string large(8 << 20, 'p');
    EXPECT_EQ(create_account("abcd", large, endpoint_for(server)), kConnectionFailed);
}

INSTANTIATE_TEST_SUITE_P(Versions, ServerClosingDuringLargeWrite,
                         ::testing::Values(TLS1_2_VERSION, TLS1_3_VERSION), [](const auto& info) {
                             return info.param == TLS1_2_VERSION ? "Tls12" : "Tls13";
                         });

// The server asks for a client certificate but does not insist on one. The client has to carry on
// without one, and the exchange must succeed as usual.
TEST_F(AccountExchange, ClientCertificateRequestIsAnsweredWithNone) {
    TestServerOptions asking = options();
    asking.request_client_certificate = true;
    TlsTestServer server(asking, reply(true, "Welcome"));
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint_for(server)),
              (AccountRequestOutcome{true, "Welcome"}));
    const auto& seen = server.finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].handshake_completed);
    EXPECT_FALSE(seen[0].client_sent_certificate);
}

TEST_F(AccountExchange, ConnectionDropsWithoutCloseNotify) {
    // After reading the reply the client just closes: the server reads the
    // end of the stream, never a close_notify.
    auto end = ServerConnection::ClientEnd::StillOpen;
    // The behaviour writes to "end" by reference, so the variable is declared before the server
    // and read only after finish(). Its starting value, StillOpen, makes the test fail if the
    // behaviour returns early without a request.
    TlsTestServer server(options(), [&end](ServerConnection& c) {
        if (!c.read_request()) return;
        c.send(framed(protocol::encode_account_response(true, "ok")));
        end = c.wait_for_client_close(5s);
    });
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint_for(server)),
              (AccountRequestOutcome{true, "ok"}));
    server.finish();
    EXPECT_EQ(end, ServerConnection::ClientEnd::Closed);
}

}  // namespace
