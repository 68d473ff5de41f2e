// Ends the way the launcher ends when its window is closed after a request:
// OpenSSL was first used by that request. Exits 0 when OpenSSL's cleanup
// does not run at exit, 7 when it does: it would free the library's state
// (its locks among it) under a worker that is still inside OpenSSL.
//
// A program of its own, without the test support, so that nothing but the
// request sets OpenSSL up.
#include <openssl/crypto.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "account_client/account_requests.hpp"

namespace {

void cleanup_ran() {
    std::fputs("OpenSSL's cleanup ran at exit\n", stderr);
    std::_Exit(7);
}

}  // namespace

int main() {
    account_client::AccountEndpoint nowhere;
    nowhere.host = "127.0.0.1";
    nowhere.port = 1;  // nothing listens there: the request fails quickly
    nowhere.time_limit = std::chrono::milliseconds(2000);
    const auto outcome = account_client::create_account("abcd", "s3cret", nowhere);
    if (outcome.success) return 2;
    OPENSSL_atexit(cleanup_ran);
    return 0;
}
