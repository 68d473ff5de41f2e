#pragma once
// An OpenSSL BIO over a connected non-blocking socket that sends with
// MSG_NOSIGNAL: a peer that has gone away gives a failed write (EPIPE) instead
// of a SIGPIPE that would end the whole program. The signal's disposition is
// left alone, so programs the launcher starts do not inherit an ignored SIGPIPE.
#include <openssl/bio.h>

// A new BIO that reads and writes `fd` without owning it; nullptr on failure.
BIO* new_nosignal_socket_bio(int fd);
