#include "CommandLine.h"

namespace tool {

const char usageText[] =
    "usage: valdrin-close [--check | --probe] [LIBRARY]\n"
    "       valdrin-close --version | --help\n"
    "\n"
    "Loads the Valdrin library as a host does: LIBRARY, or the one beside this\n"
    "program, else in ../lib where it is installed. A LIBRARY without a folder\n"
    "is the file of that name in the current folder.\n"
    "\n"
    "  (no option)  calls Valdrin_API_closeTramok once and prints \"returnCode: N\"\n"
    "               when the service answered\n"
    "  --check      calls nothing: shows the library and its version, the\n"
    "               settings file it reads and what it holds (the password\n"
    "               masked), the TIMEOUT in effect, the endpoint and the\n"
    "               service namespace the library carries, and warnings for\n"
    "               what a call can send but is probably not meant\n"
    "  --probe      sends no sessionclose: asks the service at the library's\n"
    "               endpoint for its description (GET ENDPOINT?wsdl, each wait\n"
    "               bounded by the library's TIMEOUT, else 10 s) and tells\n"
    "               whether its namespace and sessionclose action are the\n"
    "               library's\n"
    "  --version    prints this program's version\n"
    "  --help       prints this text\n"
    "\n"
    "exit status:\n"
    "  0  the service answered; with --check: a call can be made; with\n"
    "     --probe: the service's namespace and action are the library's\n"
    "  1  the exchange failed (the library has written why on stderr); with\n"
    "     --check: a call would be refused and send nothing (the library\n"
    "     refuses the settings file or what it holds); with --probe: they\n"
    "     are not (both namespaces and the line to rebuild with are shown)\n"
    "  2  a wrong command line, or the library cannot be loaded or lacks the\n"
    "     export\n"
    "  3  with --probe: cannot tell (no answer, no description served, not a\n"
    "     WSDL)\n";

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& line, std::string& error) {
    bool optionsEnd = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnd = true;
            } else if (argument == "--check") {
                line.action = CommandLine::Check;
            } else if (argument == "--probe") {
                line.action = CommandLine::Probe;
            } else if (argument == "--version") {
                line.action = CommandLine::Version;
            } else if (argument == "--help" || argument == "-h") {
                line.action = CommandLine::Help;
            } else {
                error = "unknown option '" + argument + "'";
                return false;
            }
            continue;
        }
        if (line.library) {
            error = "one LIBRARY at most, but '" + *line.library + "' and '" + argument + "' were given";
            return false;
        }
        line.library = argument;
    }
    return true;
}

}  // namespace tool
