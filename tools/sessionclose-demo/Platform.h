// What the demo service needs of its system: stopping at the user's word
// (SIGTERM and SIGINT on POSIX, the console's Ctrl+C and Ctrl+Break on
// Windows), the socket calls that differ, the time in UTC, and its output.
#ifndef SESSIONCLOSE_DEMO_PLATFORM_H
#define SESSIONCLOSE_DEMO_PLATFORM_H

#include "stdsoap2.h"

#include <ctime>
#include <string>

namespace demo::platform {

// From here on the user's stop request sets the flag stopRequested() reads,
// and a peer that goes away cannot end the process (SIGPIPE).
void installStopHandlers();
bool stopRequested();

// While blocked, threads started inherit the stop signals blocked, so that
// only the accepting thread takes them (POSIX; Windows runs its console
// handler on a thread of its own).
void setStopSignalsBlocked(bool blocked);

// The flags for every send (POSIX: no SIGPIPE) and for binding the listener
// (POSIX: a restart may bind while old connections linger; Windows: no other
// program may bind the port beside it).
int sendFlags();
int bindFlags();

void closeSocket(SOAP_SOCKET socket);
// Wakes a thread waiting on the socket: both directions shut.
void shutdownSocket(SOAP_SOCKET socket);

std::tm utcTime(std::time_t seconds);
// The system's text for a socket error.
std::string socketErrorText(int error);

// One line (UTF-8, with its end) to stdout, whole and flushed; a Windows
// console gets it as characters.
void writeOut(const std::string& line);

}  // namespace demo::platform

#endif
