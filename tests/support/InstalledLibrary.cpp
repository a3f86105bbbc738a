/*
 * Installs the built library into a temporary directory, loads that copy and calls its export. The
 * constructor goes step by step: folder, copy, optional settings, loading, symbol lookup, with an
 * exception if the export is absent. After that, close() wraps the call in a stderr capture, while
 * call() hands the caller's pointer straight through.
 */
#include "InstalledLibrary.h"

#include "OutputCapture.h"

#include <filesystem>
#include <stdexcept>

namespace valdrin::test {

InstalledLibrary::InstalledLibrary(std::optional<std::string> config, const std::string& folder)
    : folderName_(folder),
      folder_(folder.empty() ? dir_.path() : (dir_.path() / std::filesystem::u8path(folder)).make_preferred()) {
    const std::filesystem::path built = VALDRIN_LIBRARY_FILE;
    file_ = folder_ / built.filename();
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(built, file_);
    if (config)
        writeConfig(*config);
    library_ = DynamicLibrary(file_);
    closeTramok_ = reinterpret_cast<decltype(closeTramok_)>(library_.symbol("Valdrin_API_closeTramok"));
    if (!closeTramok_)
        throw std::runtime_error("the library has no Valdrin_API_closeTramok");
}

void InstalledLibrary::writeConfig(const std::string& config) const {
    dir_.write(folderName_.empty() ? "Valdrin.ini" : folderName_ + "/Valdrin.ini", config);
}

Outcome InstalledLibrary::close(int initial) const {
    Outcome outcome{1, initial, {}};
    // Capturing starts before the call, so that what the export prints goes into the report
    // instead of the test's own stderr.
    OutputCapture capture;
    outcome.result = closeTramok_(&outcome.returnCode);
    outcome.report = capture.finish();
    return outcome;
}

int InstalledLibrary::call(int* returnCode) const { return closeTramok_(returnCode); }

}  // namespace valdrin::test
