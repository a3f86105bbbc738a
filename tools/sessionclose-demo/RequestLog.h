// One line per request on stdout, flushed, so that a script can follow it.
// Never the password: only the user name and the outcome.
#ifndef SESSIONCLOSE_DEMO_REQUESTLOG_H
#define SESSIONCLOSE_DEMO_REQUESTLOG_H

#include "UserTable.h"

#include <string>

namespace demo {

void logAnswer(const std::string& user, const Verdict& verdict);
void logNotFound(const char* path);

}  // namespace demo

#endif
