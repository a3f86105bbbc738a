// Faults in the answer: their class as the call's result, the fields the
// accessors and the report give, and header entries that must be understood.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace valdrin::test {
namespace {

// The subcode row binds this namespace to another prefix, s, and expects the code back as
// ns1:Overloaded, so the comparison rests on the namespace and not on the prefix the peer chose.
const std::string service = serviceNamespace;
// Starts with a space so that it can follow an element name directly, as in "<v" + xsiXsd. The
// literal-detail row expects the same text back, declarations included.
const std::string xsiXsd =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

// The runtime still reads a SOAP body under status 500, so a readable fault decides the result.
// Rows that need another status call httpResponse themselves.
std::string serverError(const std::string& xml) { return httpResponse("500 Internal Server Error", xml); }

// Each row checks one answer three ways: the class the call returns, the fields the accessors
// give, and the report.
TEST(Faults, ClassAndFields) {
    struct Case {
        const char* name;
        std::string answer;
        // The class follows the code: Server and Receiver give SOAP_SVR_FAULT, Client and Sender
        // SOAP_CLI_FAULT, and a code outside the envelope namespace plain SOAP_FAULT.
        int error;
        // In the order code, subcode, string, detail. nullopt stands for a field the fault does
        // not have, which is different from an empty string. Codes are expected in the runtime's
        // own spelling: x:Server comes back as SOAP-ENV:Server, and a namespace without a known
        // prefix is written out in quotes, as in "urn:q":Mine.
        FaultFields fields;
    };
    // In the first row the runtime keeps the first of two fault strings and only the first child
    // of the detail: "second" and <more/> are gone from the expected fields.
    const Case cases[] = {
        {"code under another prefix of the envelope namespace, literal detail, two strings",
         serverError(envelope("<SOAP-ENV:Fault xmlns:x=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<faultcode>x:Server</faultcode><faultstring>first</faultstring>"
                              "<faultstring>second</faultstring><detail><info a=\"1\">text</info><more/></detail>"
                              "</SOAP-ENV:Fault>")),
         SOAP_SVR_FAULT, {"SOAP-ENV:Server", std::nullopt, "first", "<info a=\"1\">text</info>"}},
        {"detail of text only", serverError(envelope(soap11Fault("SOAP-ENV:Client", "s", "only text"))), SOAP_CLI_FAULT,
         {"SOAP-ENV:Client", std::nullopt, "s", "only text"}},
        // 2.8 offers a detail child to the typed readers under the name
        // "fault" only; any other child stays literal.
        {"typed child of another name",
         serverError(envelope(soap11Fault("SOAP-ENV:Server", "s", "<v" + xsiXsd + " xsi:type=\"xsd:int\">42</v>"))),
         SOAP_SVR_FAULT, {"SOAP-ENV:Server", std::nullopt, "s", "<v" + xsiXsd + " xsi:type=\"xsd:int\">42</v>"}},
        {"must understand", serverError(envelope(soap11Fault("SOAP-ENV:MustUnderstand", "s"))), SOAP_MUSTUNDERSTAND,
         {"SOAP-ENV:MustUnderstand", std::nullopt, "s", std::nullopt}},
        {"version mismatch", serverError(envelope(soap11Fault("SOAP-ENV:VersionMismatch", "s"))), SOAP_VERSIONMISMATCH,
         {"SOAP-ENV:VersionMismatch", std::nullopt, "s", std::nullopt}},
        {"code of the service", serverError(envelope(soap11Fault("ns1:Mine", "s"))), SOAP_FAULT,
         {"ns1:Mine", std::nullopt, "s", std::nullopt}},
        {"code in a foreign namespace",
         serverError(envelope("<SOAP-ENV:Fault><faultcode xmlns:q=\"urn:q\">q:Mine</faultcode>"
                              "<faultstring>s</faultstring></SOAP-ENV:Fault>")),
         SOAP_FAULT, {"\"urn:q\":Mine", std::nullopt, "s", std::nullopt}},
        {"code with an undeclared prefix", serverError(envelope(soap11Fault("zz:Mine", "s"))), SOAP_FAULT,
         {"\"\":Mine", std::nullopt, "s", std::nullopt}},
        // The classes are recognised through the answer's own binding of the
        // prefix SOAP-ENV; without it the code reads the same but is another.
        {"answer without the prefix SOAP-ENV",
         serverError("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><e:Fault>"
                     "<faultcode>e:Server</faultcode><faultstring>s</faultstring></e:Fault></e:Body></e:Envelope>"),
         SOAP_FAULT, {"SOAP-ENV:Server", std::nullopt, "s", std::nullopt}},
        {"fault in a 200 answer", httpResponse("200 OK", envelope(soap11Fault("SOAP-ENV:Server", "boom"))),
         SOAP_SVR_FAULT, {"SOAP-ENV:Server", std::nullopt, "boom", std::nullopt}},
        {"SOAP 1.2 with subcode and detail",
         serverError(envelope(soap12Fault("SOAP-ENV:Receiver", "ns1:Overloaded", "busy", "<d>why</d>"), "",
                              soap12Namespace)),
         SOAP_SVR_FAULT, {"SOAP-ENV:Receiver", "ns1:Overloaded", "busy", "<d>why</d>"}},
        {"SOAP 1.2 subcode under another prefix of the service namespace",
         serverError(envelope("<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Receiver</SOAP-ENV:Value>"
                              "<SOAP-ENV:Subcode><SOAP-ENV:Value xmlns:s=\"" + service + "\">s:Overloaded"
                              "</SOAP-ENV:Value></SOAP-ENV:Subcode></SOAP-ENV:Code><SOAP-ENV:Reason>"
                              "<SOAP-ENV:Text>r</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>",
                              "", soap12Namespace)),
         SOAP_SVR_FAULT, {"SOAP-ENV:Receiver", "ns1:Overloaded", "r", std::nullopt}},
        {"SOAP 1.2 sender", serverError(envelope(soap12Fault("SOAP-ENV:Sender", "", "r"), "", soap12Namespace)),
         SOAP_CLI_FAULT, {"SOAP-ENV:Sender", std::nullopt, "r", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new exchange for each row keeps the fault and the SOAP version of one answer out of
        // the next.
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error);
        const FaultFields fields = exchange.fault();
        EXPECT_EQ(fields.code, c.fields.code);
        EXPECT_EQ(fields.subcode, c.fields.subcode);
        EXPECT_EQ(fields.string, c.fields.string);
        EXPECT_EQ(fields.detail, c.fields.detail);
        // Compared with the expected fields, not with those just read, so an error in the
        // accessors cannot hide the same error in the report.
        EXPECT_TRUE(reportShows(exchange.report(), c.fields));
    }
}

// A detail child named "fault" that carries an xsi:type goes to the typed readers: its value lands
// behind a pointer with a type number, and the literal text stays empty.
TEST(Faults, TypedDetailIsKeptApartFromTheLiteral) {
    ScriptedExchange exchange;
    const std::string detail = "<fault" + xsiXsd + " xsi:type=\"xsd:int\">42</fault>";
    // Fatal on failure, because the lines below dereference the fault record that only a fault
    // answer fills.
    ASSERT_EQ(exchange.call(answer(serverError(envelope(soap11Fault("SOAP-ENV:Server", "s", detail))))),
              SOAP_SVR_FAULT);
    const SOAP_ENV__Detail* read = exchange.proxy().soap_fault()->detail;
    ASSERT_NE(read, nullptr);
    // Read as the binding's xsd:int, the type of returnCode.
    EXPECT_EQ(read->__type, SOAP_TYPE_xsd__int);
    // Fatal again, since the next line reads through the pointer.
    ASSERT_NE(read->fault, nullptr);
    // The pointer itself is untyped; __type, checked above, says that an int stands behind it.
    EXPECT_EQ(*static_cast<const int*>(read->fault), 42);
    // 2.8 leaves an empty literal, not a null one, so the report's detail
    // line is empty rather than "[no detail]".
    EXPECT_EQ(exchange.fault().detail, "");
    // The detail is given as "" and not as nullopt, to match the empty literal.
    EXPECT_TRUE(reportShows(exchange.report(), {"SOAP-ENV:Server", std::nullopt, "s", ""}));
}

TEST(Faults, UnreadableFaultKeepsTheHttpStatus) {
    // No fault where the response was expected, or a fault followed by an
    // element the runtime refuses: 2.8 ends with the HTTP status and the
    // code of a client-side failure.
    struct Case {
        const char* name;
        std::string answer;
        // The HTTP status itself, even when it is 200: a call that ends with 200 has failed, as
        // success is SOAP_OK.
        int error;
    };
    const Case cases[] = {
        {"unknown first element", httpResponse("200 OK", envelope("<ns1:other/>")), 200},
        {"fault then an envelope-namespace element",
         serverError(envelope(soap11Fault("SOAP-ENV:Server", "boom") + "<SOAP-ENV:other/>")), 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error);
        // The second row's answer says SOAP-ENV:Server, yet the client code is expected: nothing
        // of the fault that was sent survives the refused element after it.
        EXPECT_EQ(exchange.fault().code, "SOAP-ENV:Client");
    }
}

// SOAP 1.1 keeps the string in faultstring, SOAP 1.2 in the Text of the Reason. The test reads the
// field directly and then through both accessors, and all three must agree.
TEST(Faults, StringFollowsTheAnswersVersion) {
    struct Case {
        const char* name;
        std::string answer;
        int version;
        const char* string;
    };
    const Case cases[] = {
        {"SOAP 1.1", serverError(envelope(soap11Fault("SOAP-ENV:Server", "eleven"))), 1, "eleven"},
        {"SOAP 1.2", serverError(envelope(soap12Fault("SOAP-ENV:Receiver", "", "twelve"), "", soap12Namespace)), 2,
         "twelve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), SOAP_SVR_FAULT);
        EXPECT_EQ(exchange.proxy().version, c.version);
        const SOAP_ENV__Fault* record = exchange.proxy().soap_fault();
        // Skips to the next row, where an ASSERT would leave the whole test and drop the rows that
        // remain.
        if (!record) {
            ADD_FAILURE() << "no fault record";
            continue;
        }
        // A missing Reason yields a null pointer, which EXPECT_STREQ reports as a mismatch instead
        // of crashing.
        const char* read = c.version == 2 ? (record->SOAP_ENV__Reason ? record->SOAP_ENV__Reason->SOAP_ENV__Text : nullptr)
                                          : record->faultstring;
        EXPECT_STREQ(read, c.string);
        EXPECT_STREQ(exchange.proxy().soap_fault_string(), c.string);
        // soap_faultstring returns the address of the string field, hence the dereference.
        EXPECT_STREQ(*soap_faultstring(&exchange.proxy()), c.string) << "as the library's report reads it";
    }
}

TEST(Faults, PrintedReportEqualsTheSprintedOne) {
    ScriptedExchange exchange;
    ASSERT_EQ(exchange.call(answer(serverError(envelope(soap11Fault("SOAP-ENV:Server", "boom", "<d>x</d>"))))),
              SOAP_SVR_FAULT);
    // A temporary file, opened for writing and reading and removed when it is closed.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    exchange.proxy().soap_print_fault(file);
    // Moving from writing to reading on one stream needs a reposition in between; this also goes
    // back to the start of the report.
    std::rewind(file);
    std::string printed;
    char chunk[512];
    // The last chunk is usually shorter than the buffer, so n and not the buffer size says how
    // much to append; a count of 0 ends the loop.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        printed.append(chunk, n);
    std::fclose(file);
    EXPECT_EQ(printed, exchange.report());
}

TEST(Headers, EntriesThatMustBeUnderstood) {
    struct Case {
        const char* name;
        // Starts with a space, or is empty, as it is pasted straight into the start tag of the
        // entry.
        std::string entryAttributes;
        // Also selects the SOAP version, and with it the attribute that addresses an entry: actor
        // in 1.1, role in 1.2.
        const char* envelopeNamespace;
        int error;
    };
    // An entry is refused when mustUnderstand is 1 or true and it is addressed to the next hop or
    // to nobody in particular. Addressed to urn:someone, the same entry is passed over and the
    // response is read.
    const Case cases[] = {
        {"mustUnderstand 1", " SOAP-ENV:mustUnderstand=\"1\"", soap11Namespace, SOAP_MUSTUNDERSTAND},
        {"mustUnderstand true", " SOAP-ENV:mustUnderstand=\"true\"", soap11Namespace, SOAP_MUSTUNDERSTAND},
        {"for another actor", " SOAP-ENV:mustUnderstand=\"1\" SOAP-ENV:actor=\"urn:someone\"", soap11Namespace, SOAP_OK},
        {"for the next hop",
         " SOAP-ENV:mustUnderstand=\"1\" SOAP-ENV:actor=\"http://schemas.xmlsoap.org/soap/actor/next\"",
         soap11Namespace, SOAP_MUSTUNDERSTAND},
        {"mustUnderstand 0", " SOAP-ENV:mustUnderstand=\"0\"", soap11Namespace, SOAP_OK},
        {"plain entry", "", soap11Namespace, SOAP_OK},
        {"SOAP 1.2, for another role", " SOAP-ENV:mustUnderstand=\"true\" SOAP-ENV:role=\"urn:someone\"",
         soap12Namespace, SOAP_OK},
        {"SOAP 1.2, for the next role",
         " SOAP-ENV:mustUnderstand=\"true\" SOAP-ENV:role=\"http://www.w3.org/2003/05/soap-envelope/role/next\"",
         soap12Namespace, SOAP_MUSTUNDERSTAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        const std::string entry = "<h:entry xmlns:h=\"urn:h\"" + c.entryAttributes + ">x</h:entry>";
        // A valid response in every row, so that the header entry alone decides the result.
        const std::string body = "<ns1:sessioncloseResponse><returnCode>1</returnCode></ns1:sessioncloseResponse>";
        const int error = exchange.call(answer(httpResponse("200 OK", envelope(body, entry, c.envelopeNamespace))));
        EXPECT_EQ(error, c.error);
        // The first branch goes by the expected error, the second by the actual one: a row that
        // should fail but succeeds is reported once above, and no fault is looked for where there
        // is none.
        if (c.error == SOAP_OK) {
            EXPECT_EQ(exchange.returnCode, 1);
        } else if (error != SOAP_OK) {
            const FaultFields fault = exchange.fault();
            EXPECT_EQ(fault.code, "SOAP-ENV:MustUnderstand");
            // A missing string becomes an empty one, so the search below fails with a message.
            const std::string string = fault.string.value_or("");
            EXPECT_NE(string.find("'h:entry'"), std::string::npos) << string;
        }
    }
}

// The entry has no mustUnderstand, and a plain entry in a foreign namespace is accepted above:
// here the envelope namespace alone causes the refusal, although the response in the body is
// valid.
TEST(Headers, EnvelopeNamespaceEntryIsRefused) {
    ScriptedExchange exchange;
    const std::string body = "<ns1:sessioncloseResponse><returnCode>1</returnCode></ns1:sessioncloseResponse>";
    EXPECT_EQ(exchange.call(answer(httpResponse("200 OK", envelope(body, "<SOAP-ENV:entry>x</SOAP-ENV:entry>")))),
              SOAP_TAG_MISMATCH);
}

}  // namespace
}  // namespace valdrin::test
