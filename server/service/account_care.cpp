/*
 * Carries out the operator's work on single accounts by combining the store with the throttle's
 * record of failures. The store is asked first, and its status is passed on when it is not Done.
 */
#include "server/service/account_care.hpp"

#include "server/service/account_service.hpp"

namespace server::service {

AccountCare::Account AccountCare::show(std::string_view username) {
    Account account;
    auto lookup = store_.record(username);
    account.status = lookup.status;
    if (lookup.status != Status::Done) return account;
    const auto lock = throttle_.name_lock(username);
    // The account exists but its lock could not be read: the record is left out, so Failed never
    // comes with half an answer.
    if (!lock) {
        account.status = Status::Failed;
        return account;
    }
    account.record = std::move(lookup.record);
    account.lock = *lock;
    return account;
}

AccountCare::PasswordChange AccountCare::set_password(std::string_view username,
                                                      std::string_view password) {
    PasswordChange change;
    if (auto refusal = check_new_password(password)) {
        change.refusal = refusal;
        return change;
    }
    const auto hash = hasher_.hash(password);
    if (!hash) return change;
    change.status = store_.set_hash(username, *hash);
    // The new hash is already stored at this point, so Failed here does not mean that the old
    // password still works.
    if (change.status == Status::Done && !throttle_.unlock(username))
        change.status = Status::Failed;
    return change;
}

AccountCare::Status AccountCare::remove(std::string_view username) {
    return store_.remove(username, throttle_name_key(username));
}

AccountCare::Status AccountCare::unlock(std::string_view username) {
    // Looked up first so that a mistyped name gives Missing instead of a Done that lifted nothing.
    const Status found = store_.find_name(username);
    if (found != Status::Done) return found;
    return throttle_.unlock(username) ? Status::Done : Status::Failed;
}

}  // namespace server::service
