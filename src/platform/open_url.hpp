#pragma once

namespace platform {

// Hands `url` to the system's opener for the user's default handler (for an
// https address, the default web browser) and returns once the system has
// taken or refused it. The outcome is not reported; the opener's own output
// is discarded.
void open_url(const char* url);

}  // namespace platform
