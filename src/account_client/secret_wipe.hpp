#pragma once
// Overwrites secrets (passwords, encoded requests) before their memory is
// released, with a write the compiler cannot leave out.
#include <openssl/crypto.h>

#include <string>
#include <vector>

namespace account_client {

// Wipes every byte the string owns, including unused capacity, and empties it.
inline void wipe_secret(std::string& text) {
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

inline void wipe_secret(std::vector<unsigned char>& bytes) {
    bytes.resize(bytes.capacity());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace account_client
