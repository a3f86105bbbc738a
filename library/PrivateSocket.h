#pragma once

struct soap;

namespace valdrin {

// Keeps the connection of every exchange on `context` the library's own: the
// host's child processes do not inherit it, and a peer that closes it early
// raises no signal in the host. Where the platform must make the connection
// itself for the toolkit's waits to hold (platform/Connect.h), it does so in
// place of the toolkit's own connect, so this goes on a context whose
// connect is still the toolkit's. Returns the toolkit's error code: non-zero
// only when out of memory.
int keepSocketPrivate(soap& context);

}  // namespace valdrin
