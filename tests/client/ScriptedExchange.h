#pragma once

// The library's exchange, set up as every call of the library sets it up,
// calling one scripted peer: the fixture of the client suites.

#include "Messages.h"
#include "ScriptedPeer.h"

#include "Exchange.h"

#include <gtest/gtest.h>

#include <memory>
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

class ScriptedExchange {
  public:
    static constexpr int untouched = 4242;  // returnCode before the call

    // A fresh peer on a free port and an exchange with these settings,
    // pointed at it.
    explicit ScriptedExchange(int timeout = 5, const std::string& user = "alice",
                              const std::string& password = "wonderland");

    int call(Reply reply);  // enqueues `reply`, then run()
    int run();              // the library's run, into returnCode

    scloseSOAPProxy& proxy() { return exchange_->proxy(); }
    HttpRequest sent() const;  // the request the peer read last

    // The toolkit's report of this context (soap_sprint_fault), "" after success.
    std::string report();
    // The fields as the report shows them: the report is made first, which
    // fills in a code and a string for failures found on this side.
    FaultFields fault();

    ScriptedPeer peer;  // declared first: outlives the exchange
    std::string endpoint;
    int returnCode = untouched;

  private:
    std::unique_ptr<valdrin::Exchange> exchange_;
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
