#pragma once

// One sessionclose exchange, set up and run as every call of the library
// runs it; the export, the tests and the fuzz target all go through here.

#include "Settings.h"

#include "soapscloseSOAPProxy.h"

#include <cstdio>
#include <string>

namespace valdrin {

// The toolkit's context with its buffers is tens of kilobytes: make an
// Exchange on the heap, never on a host thread's stack.
class Exchange {
  public:
    // The request carries the settings' user and the Base64 form of their
    // password; the waits are bounded by their timeout. Throws
    // std::bad_alloc when out of memory.
    explicit Exchange(const Settings& settings);
    // Wipes every copy of the password and of its Base64 form that the
    // exchange holds, in its own fields and in the toolkit's buffers.
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // The toolkit's context: a caller may point it at another endpoint or
    // give it a transport of its own (which is then its own to keep private)
    // before run().
    scloseSOAPProxy& proxy() { return proxy_; }

    // Sends the request and reads the answer. Returns SOAP_OK with the
    // service's returnCode in `returnCode`, or the toolkit's error code, with
    // `returnCode` untouched.
    int run(int& returnCode);

    // Writes the toolkit's report of a failed run to `out`, with the
    // password and its Base64 form masked.
    void printReport(std::FILE* out);

  private:
    int prepare();

    scloseSOAPProxy proxy_;
    _ns1__sessionclose request_;
    _ns1__sessioncloseResponse response_;
    std::string password_;
    int timeout_;
};

}  // namespace valdrin
