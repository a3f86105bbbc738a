#pragma once

// One proxy calling one scripted peer: the fixture of the client suites.

#include "Messages.h"
#include "ScriptedPeer.h"

#include "soapscloseSOAPProxy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace valdrin::test {

// A fault's fields as the proxy's accessors give them; nullopt for null.
struct FaultFields {
    std::optional<std::string> code;
    std::optional<std::string> subcode;  // as the report takes it: under SOAP 1.2 only
    std::optional<std::string> string;
    std::optional<std::string> detail;
};

class Exchange {
  public:
    Exchange();  // a fresh peer on a free port; the proxy is pointed at it

    // Enqueues `reply` and calls sessionclose; the pointers are passed as
    // they are, null included.
    int call(Reply reply);
    int call(Reply reply, _ns1__sessionclose* request, _ns1__sessioncloseResponse* response);

    HttpRequest sent() const;  // the request the peer read last

    // The toolkit's report of this context (soap_sprint_fault), "" after success.
    std::string report();
    // The fields as the report shows them: the report is made first, which
    // fills in a code and a string for failures found on this side.
    FaultFields fault();

    ScriptedPeer peer;  // declared first: outlives the proxy
    std::string endpoint;
    scloseSOAPProxy proxy;
    _ns1__sessionclose request;
    _ns1__sessioncloseResponse response;
};

// The report's three lines carry `fields`: the code and subcode ("no
// subcode" when null) at the end of the first line, then the string and
// the detail ("[no reason]", "[no detail]" when null).
::testing::AssertionResult reportShows(const std::string& report, const FaultFields& fields);

// The fault string the toolkit makes for `context`'s error on a fresh
// context with the same error, socket error number and time-outs.
std::string toolkitFaultString(const soap& context);

// The User-Agent the runtime announces: "gSOAP/<major>.<minor>" of its version.
std::string toolkitUserAgent();

std::optional<std::string> optionalText(const char* text);

}  // namespace valdrin::test
