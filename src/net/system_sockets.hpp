#pragma once
// The system's socket headers, for the files that use addresses and the
// resolver: the BSD headers on POSIX, Winsock 2 on Windows (which names
// sockaddr_storage, socklen_t, getaddrinfo and inet_pton the same way).
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
