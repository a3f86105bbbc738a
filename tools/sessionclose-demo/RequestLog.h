// One line per request on stdout, flushed, so that a script can follow it.
// Never the password: only the user name and the outcome.
#ifndef SESSIONCLOSE_DEMO_REQUESTLOG_H
#define SESSIONCLOSE_DEMO_REQUESTLOG_H

#include "UserTable.h"

#include <string>

namespace demo {

void logAnswer(const std::string& user, const Verdict& verdict);
void logNotFound(const char* path);
// A request refused with the toolkit's error code, and why.
void logRefusal(int error, const std::string& reason);

}  // namespace demo

#endif
