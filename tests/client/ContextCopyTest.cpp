// A context the library has prepared, copied with the toolkit's soap_copy:
// the copy keeps the limits, and each context owns and frees only its own
// plugin data (the sanitizers and the leak check watch the teardowns).

#include "ScriptedExchange.h"

#include "ExchangeLimits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace valdrin::test {
namespace {

// Sent as soon as the copy connects, whatever it sends; the connection is
// then held open, so that only the limit can end the reading.
Reply early(std::string bytes) {
    Reply reply = answer(std::move(bytes));
    reply.readRequestFirst = false;
    reply.then = Reply::Then::Hold;
    return reply;
}

TEST(ContextCopy, CopyKeepsTheLimitsAndOwnsItsPluginData) {
    ScriptedExchange exchange(2);
    ASSERT_EQ(exchange.call(answer(returnCodeAnswer(1))), SOAP_OK) << "the run prepares the context";
    struct Case {
        const char* name;
        std::string answer;
    };
    const Case cases[] = {
        {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 19000000000\r\n\r\nx"},
        {"not announced", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" +
                              std::string(2 * valdrin::maxAnswerBytes, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soap* copy = soap_copy(&exchange.proxy());
        if (!copy) {
            ADD_FAILURE() << "soap_copy failed";
            continue;
        }
        for (const soap_plugin* plugin = exchange.proxy().plugins; plugin; plugin = plugin->next) {
            const void* copied = soap_lookup_plugin(copy, plugin->id);
            EXPECT_NE(copied, nullptr) << plugin->id;
            EXPECT_NE(copied, plugin->data) << plugin->id << " shares its data with the original";
        }
        exchange.peer.enqueue(early(c.answer));
        if (!soap_connect(copy, exchange.endpoint.c_str(), nullptr) && !soap_end_send(copy) && !soap_begin_recv(copy))
            while (soap_getchar(copy) != EOF) {
            }
        EXPECT_EQ(copy->error, SOAP_LENGTH);
        const char** string = soap_faultstring(copy);
        EXPECT_STREQ(string ? *string : nullptr, "Answer too long");
        soap_closesock(copy);
        soap_destroy(copy);
        soap_end(copy);
        soap_free(copy);
    }
    // The original's own plugin data outlived its copies.
    EXPECT_EQ(exchange.call(answer(returnCodeAnswer(2))), SOAP_OK) << exchange.report();
    EXPECT_EQ(exchange.returnCode, 2);
}

}  // namespace
}  // namespace valdrin::test
