#include "Options.h"

#include <initializer_list>

namespace demo {

const char usageText[] =
    "usage: sessionclose-demo [OPTION]...\n"
    "\n"
    "A demo session service for Valdrin: answers sessionclose on\n"
    "http://127.0.0.1:PORT/axis/services/sessionclose (other paths get 404).\n"
    "Prints \"listening on 127.0.0.1:PORT\" once it accepts connections and\n"
    "\"service namespace URI\" (the one this build answers in), then one line per\n"
    "request: its time (UTC) and the client's address:port, then the user name\n"
    "and its returnCode or \"fault\", or why the request was refused (another\n"
    "path, another namespace, not SOAP). Never a password. A GET of the path\n"
    "with \"?wsdl\" is answered with the service's description (its WSDL).\n"
    "Stops on SIGTERM or SIGINT (Windows: Ctrl+C or Ctrl+Break in its console).\n"
    "\n"
    "  --port N                   port to listen on (default 3738; 0 picks a free one)\n"
    "  --user NAME:PASSWORD:CODE  a user and the returnCode it gets (repeatable; the\n"
    "                             password may hold ':', CODE follows the last one)\n"
    "  --users FILE               users from FILE: lines \"NAME PASSWORD CODE\",\n"
    "                             blank lines and # comments skipped\n"
    "  --deny-code N              returnCode for an unknown user or a wrong password\n"
    "                             (default -1)\n"
    "  --fail-user NAME           answer NAME with a SOAP server fault (repeatable)\n"
    "  --workers N                connections served at once (default 16)\n"
    "  --io-timeout SECONDS       limit of each send or receive wait (default 5)\n"
    "  --quiet                    no line per answered request (refusals are\n"
    "                             still shown)\n"
    "  --version                  prints this program's version\n"
    "  -h, --help                 this text\n"
    "An option's value is the next argument or follows \"=\" (--port=3739).\n"
    "\n"
    "exit status: 0 stopped (SIGTERM, SIGINT; Windows: Ctrl+C, Ctrl+Break), 1 cannot\n"
    "listen on the port, 2 a wrong command line\n";

namespace {

// This list and the branches in parseOptions must match. An option missing here is refused as
// unknown; one listed here without a branch would have its value swallowed silently.
bool takesValue(const std::string& option) {
    for (const char* known : {"--port", "--user", "--users", "--deny-code", "--fail-user", "--workers", "--io-timeout"})
        if (option == known)
            return true;
    return false;
}

bool parseBounded(const std::string& text, int low, int high, int& value) {
    return parseInt(text, value) && value >= low && value <= high;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        if (argument == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (argument.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + argument + "': the service takes only options (--port N, --user ...)";
            return false;
        }
        // "--port=3739" or "--port 3739".
        const std::size_t equals = argument.find('=');
        const std::string option = argument.substr(0, equals);
        if (!takesValue(option)) {
            error = "unknown option: " + option;
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = option + " needs a value";
            return false;
        }
        int number = 0;
        if (option == "--port") {
            if (!parseBounded(value, 0, 65535, options.port)) {
                error = "--port needs a number from 0 to 65535, not '" + value + "'";
                return false;
            }
        } else if (option == "--user") {
            if (!options.users.addEntry(value, error))
                return false;
        } else if (option == "--users") {
            if (!options.users.addFile(value, error))
                return false;
        } else if (option == "--deny-code") {
            if (!parseInt(value, number)) {
                error = "--deny-code needs an integer, not '" + value + "'";
                return false;
            }
            options.users.setDenyCode(number);
        } else if (option == "--fail-user") {
            options.users.addFailing(value);
        } else if (option == "--workers") {
            if (!parseBounded(value, 1, 1024, number)) {
                error = "--workers needs a number from 1 to 1024, not '" + value + "'";
                return false;
            }
            options.workers = static_cast<unsigned>(number);
        } else if (option == "--io-timeout") {
            if (!parseBounded(value, 1, 3600, options.ioTimeout)) {
                error = "--io-timeout needs a number of seconds from 1 to 3600, not '" + value + "'";
                return false;
            }
        }
    }
    return true;
}

}  // namespace demo
