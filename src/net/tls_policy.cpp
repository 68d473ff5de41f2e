/*
 * Sets the limits one after another and stops at the first refusal, so a false result can leave
 * the context partly configured.
 */
#include "net/tls_policy.hpp"

namespace net {

bool apply_tls_policy(SSL_CTX* context) {
    return SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
           SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION) == 1 &&
           SSL_CTX_set_ciphersuites(context, TLS13_CIPHER_SUITES) == 1 &&
           SSL_CTX_set_cipher_list(context, TLS12_CIPHER_SUITES) == 1 &&
           SSL_CTX_set1_groups_list(context, KEY_EXCHANGE_GROUPS) == 1;
}

}  // namespace net
