// One line per request on stdout, flushed, so that a script can follow it:
// the time (ISO 8601, UTC, to the millisecond), the peer's address:port,
// then what was asked and answered. Never the password: only the user name
// and the outcome.
#ifndef SESSIONCLOSE_DEMO_REQUESTLOG_H
#define SESSIONCLOSE_DEMO_REQUESTLOG_H

#include "UserTable.h"

#include "stdsoap2.h"

#include <string>

namespace demo {

// The address:port (IPv6 as [address]:port) at the other end of a connected
// socket, or "-" when the system cannot tell it.
std::string peerOf(SOAP_SOCKET socket);

void logAnswer(const std::string& peer, const std::string& user, const Verdict& verdict);
void logNotFound(const std::string& peer, const char* path);
void logDescription(const std::string& peer);
// A request refused with the toolkit's error code, and why.
void logRefusal(const std::string& peer, int error, const std::string& reason);

}  // namespace demo

#endif
