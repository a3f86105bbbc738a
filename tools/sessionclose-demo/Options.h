// The demo service's command line.
#ifndef SESSIONCLOSE_DEMO_OPTIONS_H
#define SESSIONCLOSE_DEMO_OPTIONS_H

#include "UserTable.h"

#include <string>

namespace demo {

struct Options {
    int port = 3738;       // 0: any free port
    unsigned workers = 16;  // connections served at once
    int ioTimeout = 5;     // seconds a connection may stall on one send or receive
    bool quiet = false;    // no line per answered request
    bool help = false;
    bool version = false;
    UserTable users;
};

// Fills options from argv; false with error set on a bad command line.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

extern const char usageText[];

}  // namespace demo

#endif
