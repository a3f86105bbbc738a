// The library's one export: one synchronous sessionclose exchange.

#include "Valdrin.h"

#include "Exchange.h"
#include "ExportMessages.h"
#include "ModuleLocation.h"
#include "platform/CallingThread.h"
#include "platform/ReportOutput.h"
#include "Settings.h"
#include "StackBurn.h"
#include "Wipe.h"
#include "platform/VectorRegisters.h"

#include <cxxabi.h>

#include <memory>
#include <new>
#include <string>

namespace {

// Releases everything the call holds before it returns, whichever way it returns.
int closeSession(int& returnCode) {
    const valdrin::ModuleLocation* location = valdrin::getModuleLocation();
    if (!location) {
        valdrin::writeReport(std::string(valdrin::exportPrefix) +
                             "the library's own folder is not known, so neither is its Valdrin.ini; nothing was sent\n");
        return 1;
    }
    const valdrin::Settings settings = valdrin::readSettings(valdrin::settingsPath(*location));
    if (!settings.problem.empty()) {
        valdrin::writeReport(valdrin::exportPrefix + settings.problem + "; nothing was sent\n");
        return 1;
    }
    const auto exchange = std::make_unique<valdrin::Exchange>(settings);
    if (exchange->run(returnCode) == SOAP_OK)
        return 0;
    if (exchange->lackedMemory())
        throw std::bad_alloc();
    const valdrin::WipedText report(exchange->report());  // it holds the peer's texts
    valdrin::writeReport(report.text);
    return 1;
}

// Nothing thrown may cross into the host, except the unwinding by which the
// C library cancels the calling thread: it must go on through. That
// unwinding carries no C++ object, so its handler binds a reference to null
// as the C++ runtime means it to, which the undefined-behaviour sanitizer
// would take for a fault.
#if defined(__GNUC__)
__attribute__((no_sanitize_undefined))
#endif
int closeSessionCatchingAll(int& returnCode) {
    try {
        return closeSession(returnCode);
    } catch (const std::bad_alloc&) {
        valdrin::writeReport(valdrin::outOfMemoryMessage);  // without allocating
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        valdrin::writeReport(valdrin::internalErrorMessage);
    }
    return 1;
}

}  // namespace

extern "C" VALDRIN_API int VALDRIN_CALL Valdrin_API_closeTramok(int* returnCode) {
    if (!returnCode) {
        valdrin::writeReport(valdrin::nullReturnCodeMessage);
        return 1;
    }
    if (!valdrin::platform::readyCallingThread()) {
        valdrin::writeReport(valdrin::outOfMemoryMessage);
        return 1;
    }
    // What the call left on the thread's stack below this frame (the
    // toolkit reads each line of the answer's HTTP head into a buffer
    // there) and in the vector registers (the C library's string functions
    // carry the secrets there, and the dynamic linker's resolver or a
    // signal would save them onto the stack) goes with it, also when the
    // thread is cancelled in the call.
    struct BurnStackOnExit {
        ~BurnStackOnExit() {
            valdrin::burnStack();
            valdrin::platform::clearVectorRegisters();
        }
    } burn;
    return closeSessionCatchingAll(*returnCode);
}
