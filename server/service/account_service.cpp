/*
 * Decides each request in order of cost: the throttle by address, then the credential rules, then
 * the store, and the password hash last where possible. handle is the way in that applies the
 * address limit; create_account and change_password do not apply it themselves. Races between
 * requests are left to the store, whose Taken and Stale answers are turned into ordinary refusals.
 */
#include "server/service/account_service.hpp"

#include <sodium.h>

#include "credentials/credential_rules.hpp"

namespace server::service {

using credentials::validate_password;
using credentials::validate_username;

namespace {

// The reply keeps only views, so both texts must outlive it; callers pass constants or the
// messages of the rule checks.
ServiceReply refused(std::string_view message, std::string_view outcome) {
    return {false, message, outcome};
}

ServiceReply server_error() {
    return refused(SERVER_ERROR_MESSAGE, "storage-error");
}

// The answer to a request that the throttle stops, or nothing when it may go on.
std::optional<ServiceReply> unless_go(ThrottleVerdict verdict, std::string_view outcome) {
    // StoreFailed leaves the switch and ends as a server error, so a throttle that cannot read its
    // store stops the request instead of letting it through.
    switch (verdict) {
        case ThrottleVerdict::Go:
            return std::nullopt;
        case ThrottleVerdict::Throttled:
            return refused(TOO_MANY_ATTEMPTS_MESSAGE, outcome);
        case ThrottleVerdict::StoreFailed:
            break;
    }
    return server_error();
}

std::optional<std::string_view> check_new_password(std::string_view password) {
    if (auto message = validate_password(password)) return message;
    if (password.size() > MAX_PASSWORD_BYTES) return PASSWORD_TOO_LONG_MESSAGE;
    return std::nullopt;
}

std::string random_password() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // The length is given because random bytes may include zeros, where a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

std::optional<std::string_view> check_username_spacing(std::string_view username) {
    // Finding one pair of spaces also catches longer runs: "a b" passes, while "a  b", "a   b" and
    // " ab" are refused.
    if (username.starts_with(' ') || username.ends_with(' ') ||
        username.find("  ") != std::string_view::npos)
        return USERNAME_SPACES_MESSAGE;
    return std::nullopt;
}

// The random password is not kept after hashing, so nothing in the program can later present it as
// a match.
AccountService::AccountService(store::AccountStore& store, PasswordHasher& hasher,
                               Throttle& throttle)
    : store_(store),
      hasher_(hasher),
      throttle_(throttle),
      stand_in_hash_(hasher.hash(random_password()).value_or("")) {}

ServiceReply AccountService::handle(const protocol::DecodedRequest& request,
                                    std::string_view client_address) {
    // Asked before the rules are checked, so a request with a malformed name passes through the
    // address limit like any other.
    if (auto refusal =
            unless_go(throttle_.admit_request(client_address), THROTTLED_ADDRESS_OUTCOME))
        return *refusal;
    return request.kind == protocol::DecodedRequest::Kind::CreateAccount
               ? create_account(request.create)
               : change_password(request.change);
}

ServiceReply AccountService::create_account(const protocol::CreateAccountRequest& request) {
    if (auto message = validate_username(request.username)) return refused(*message, "rule");
    if (auto message = check_username_spacing(request.username)) return refused(*message, "rule");
    if (auto message = check_new_password(request.password)) return refused(*message, "rule");

    // Looking first spares the costly hash for a name that is taken; the
    // unique index still decides between two creations that race.
    switch (store_.find_name(request.username)) {
        // Done means that the name was found, which is the refusal here; Missing is the way on.
        case store::AccountStore::Status::Done:
            return refused(USERNAME_TAKEN_MESSAGE, "taken");
        case store::AccountStore::Status::Missing:
            break;
        default:
            return server_error();
    }
    const auto hash = hasher_.hash(request.password);
    if (!hash) return refused(SERVER_ERROR_MESSAGE, "hash-error");
    switch (store_.insert(request.username, *hash)) {
        case store::AccountStore::Status::Done:
            return {true, ACCOUNT_CREATED_MESSAGE, "created"};
        // The name was free when find_name looked, but another creation stored it while this one
        // was hashing.
        case store::AccountStore::Status::Taken:
            return refused(USERNAME_TAKEN_MESSAGE, "taken");
        default:
            return server_error();
    }
}

ServiceReply AccountService::change_password(const protocol::ChangePasswordRequest& request) {
    // Names made before the spacing rule keep working here.
    if (auto message = validate_username(request.username)) return refused(*message, "rule");
    if (auto message = check_new_password(request.new_password)) return refused(*message, "rule");

    // Known and unknown names are throttled alike, so the lock does not
    // tell which names exist either.
    if (auto refusal = unless_go(throttle_.admit_attempt(request.username), "throttled-account"))
        return *refusal;

    // An unknown user and a wrong password get the same answer, after the
    // same work.
    const auto lookup = store_.find(request.username);
    if (lookup.status == store::AccountStore::Status::Missing) {
        // The result is dropped on purpose: the call is made for its time alone, and the answer is
        // the same refusal either way.
        hasher_.verify(stand_in_hash_, request.old_password);
        return refused(INVALID_CREDENTIALS_MESSAGE, "unknown-user");
    }
    if (lookup.status != store::AccountStore::Status::Done) return server_error();
    if (!hasher_.verify(lookup.account.password_hash, request.old_password))
        return refused(INVALID_CREDENTIALS_MESSAGE, "wrong-password");

    // Hashed only after the old password has matched, so a wrong guess costs one verification and
    // no new hash.
    const auto hash = hasher_.hash(request.new_password);
    if (!hash) return refused(SERVER_ERROR_MESSAGE, "hash-error");
    // Passes the hash just verified as the value expected in the store. If two requests both
    // verify hash A and the first replaces it with B, the second no longer finds A and gets Stale
    // instead of overwriting B.
    switch (store_.replace_hash(lookup.account.id, lookup.account.password_hash, *hash)) {
        case store::AccountStore::Status::Done:
            // Told only once the new hash is stored: a correct old password followed by a hash or
            // store failure does not count as a success.
            throttle_.succeeded(request.username);
            return {true, PASSWORD_CHANGED_MESSAGE, "changed"};
        // Another change won the race: the old password given here is no longer valid.
        case store::AccountStore::Status::Stale:
            return refused(INVALID_CREDENTIALS_MESSAGE, "wrong-password");
        default:
            return server_error();
    }
}

}  // namespace server::service
