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

// Beside the program, as in the build tree; else where `cmake --install`
// puts the library relative to the program (../lib for bin/ on Linux),
// without the "..", so that the path shown is the folder's own.
std::string defaultLibraryPath() {
    const std::string beside = programDirectory() + pathSeparator + tool::libraryFileName;
#if defined(VALDRIN_INSTALLED_LIBRARY_DIR)
    if (!tool::fileExists(beside)) {
        std::string folder = programDirectory();
        std::string relative = VALDRIN_INSTALLED_LIBRARY_DIR;
        while (relative.compare(0, 3, "../") == 0 && folder.find(pathSeparator) != std::string::npos) {
            folder.erase(folder.rfind(pathSeparator));
            relative.erase(0, 3);
        }
        return folder + pathSeparator + relative + pathSeparator + tool::libraryFileName;
    }
#endif
    return beside;
}

int callOnce(const tool::Library& library) {
    tool::warnOfMissingSettings(library);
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
    tool::writeError("valdrin-close: the call to " + (endpoint.empty() ? std::string("the library's endpoint") : endpoint) +
                     " failed; Troubleshooting in README.txt (at the top of the archive; share/doc/Valdrin when "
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

    const std::string path = line.library ? tool::asPath(*line.library) : defaultLibraryPath();
    const tool::Library library(path);
    if (!library.usable()) {
        tool::writeError("valdrin-close: " + library.error() + "\n");
        return 2;
    }
    if (line.action == tool::CommandLine::Probe)
        return tool::probeService(library);
    return line.action == tool::CommandLine::Check ? tool::checkLibrary(library) : callOnce(library);
}
