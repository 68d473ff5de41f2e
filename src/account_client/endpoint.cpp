/*
 * Chooses the endpoint a request uses: the installed override when there is one, otherwise the
 * build-time settings. One mutex guards the override, and callers get their own copy, so replacing
 * it leaves requests that already hold an endpoint unchanged.
 */
#include "account_client/endpoint.hpp"

#include <mutex>

#include "build_config.hpp"
#include "embedded/account_server_cert_der.hpp"

namespace account_client {
namespace {

std::mutex testing_endpoint_mutex;
std::optional<AccountEndpoint> testing_endpoint;

}  // namespace

AccountEndpoint build_time_account_endpoint() {
    const auto certificate = embedded::account_server_cert_der();
    AccountEndpoint endpoint;
    endpoint.host = build_config::account_server_host;
    endpoint.port = build_config::account_server_port;
    endpoint.certificate_der.assign(certificate.begin(), certificate.end());
    return endpoint;
}

AccountEndpoint current_account_endpoint() {
    {
        std::lock_guard lock(testing_endpoint_mutex);
        if (testing_endpoint) return *testing_endpoint;
    }
    return build_time_account_endpoint();
}

void set_account_endpoint_for_testing(std::optional<AccountEndpoint> endpoint) {
    std::lock_guard lock(testing_endpoint_mutex);
    // An empty optional removes the override, and later calls fall back to the build-time
    // endpoint.
    testing_endpoint = std::move(endpoint);
}

}  // namespace account_client
