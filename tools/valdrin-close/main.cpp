// valdrin-close: loads the Valdrin library the way a host does and calls
// Valdrin_API_closeTramok once, or with --check shows what the library would
// read and send without calling it, or with --probe asks the service for
// its description. The exit status is told in --help.

#include "Check.h"
#include "CommandLine.h"
#include "Host.h"
#include "Library.h"
#include "Probe.h"

#include "platform/Paths.h"

#include <string>
#include <vector>

namespace {

// Left in place by a library that keeps its promise not to write on failure.
constexpr int untouchedReturnCode = -424242;

using valdrin::platform::pathSeparator;

// The folder of this program's file; "." when it cannot be known.
std::string programDirectory() {
    const std::string file = valdrin::platform::moduleFileName(nullptr);
    const auto last = file.rfind(pathSeparator);
    return last == std::string::npos ? "." : file.substr(0, last);
}

// Where the library is looked for: beside the program, as in the build
// tree; else where `cmake --install` puts it relative to the program
// (../lib for bin/ on Linux), without the "..", so that the path shown is
// the folder's own.
std::vector<std::string> libraryPlaces() {
    std::vector<std::string> places{programDirectory() + pathSeparator + tool::libraryFileName};
#if defined(VALDRIN_INSTALLED_LIBRARY_DIR)
    std::string folder = programDirectory();
    std::string relative = VALDRIN_INSTALLED_LIBRARY_DIR;
    while (relative.compare(0, 3, "../") == 0 && folder.find(pathSeparator) != std::string::npos) {
        folder.erase(folder.rfind(pathSeparator));
        relative.erase(0, 3);
    }
    places.push_back(folder + pathSeparator + relative + pathSeparator + tool::libraryFileName);
#endif
    return places;
}

int callOnce(const tool::Library& library) {
    tool::warnOfMissingSettings(library);
    const bool refused = tool::settingsRefused(library);
    int returnCode = untouchedReturnCode;
    const int result = library.closeTramok()(&returnCode);
    if (result == 0) {
        tool::writeOut("returnCode: " + std::to_string(returnCode) + "\n");
        return 0;
    }
    if (result != 1)
        tool::writeError("valdrin-close: unexpected result " + std::to_string(result) +
                         " from Valdrin_API_closeTramok\n");
    const std::string endpoint = library.endpoint();
    const std::string what =
        refused ? std::string("the library refused its settings, so nothing was sent")
                : "the call to " + (endpoint.empty() ? std::string("the library's endpoint") : endpoint) + " failed";
    tool::writeError("valdrin-close: " + what +
                     "; Troubleshooting in README.txt (at the top of the archive; share/doc/Valdrin when "
                     "installed) explains the report above\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    tool::CommandLine line;
    std::string error;
    if (!tool::parseCommandLine(tool::programArguments(argc, argv), line, error)) {
        tool::writeError("valdrin-close: " + error + " (valdrin-close --help lists the options)\n");
        return 2;
    }
    if (line.action == tool::CommandLine::Help) {
        tool::writeOut(tool::usageText);
        return 0;
    }
    if (line.action == tool::CommandLine::Version) {
        tool::writeOut("valdrin-close " VALDRIN_VERSION "\n");
        return 0;
    }

    // The first of the places that holds a library, else the last, whose
    // error then names the others too.
    const std::vector<std::string> places = line.library ? std::vector<std::string>{tool::asPath(*line.library)}
                                                         : libraryPlaces();
    std::size_t chosen = 0;
    while (chosen + 1 < places.size() && !tool::fileExists(places[chosen]))
        ++chosen;
    const tool::Library library(places[chosen]);
    if (!library.usable()) {
        std::string error = library.error();
        if (!tool::fileExists(places[chosen]))
            for (std::size_t other = 0; other < chosen; ++other)
                error += "; nor is there one at " + places[other];
        tool::writeError("valdrin-close: " + error + "\n");
        return 2;
    }
    if (line.action == tool::CommandLine::Probe)
        return tool::probeService(library);
    return line.action == tool::CommandLine::Check ? tool::checkLibrary(library) : callOnce(library);
}
