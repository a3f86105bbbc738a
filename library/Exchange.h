#pragma once

// One sessionclose exchange, set up and run as every call of the library
// runs it; the export, the tests and the fuzz target all go through here.
// Everything of the exchange lives in this object, which the toolkit's
// callbacks reach through the context's user pointer.

#include "AllocationRecord.h"
#include "AnswerHead.h"
#include "Connection.h"
#include "Settings.h"
#include "SocketConnection.h"

#include "soapscloseSOAPProxy.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace valdrin {

// A real answer is well under a kilobyte, a fault a few: more than this,
// counted as it comes off the connection (HTTP head and any framing
// included), a peer may not make the host read.
inline constexpr std::size_t maxAnswerBytes = 64 * 1024;

// The toolkit's context with its buffers is tens of kilobytes: make an
// Exchange on the heap, never on a host thread's stack. Its memory is wiped
// when it goes (whole, but for the part of the request's buffer never used),
// so that nothing the exchange held or read (the secrets, the peer's texts
// in the context's buffers and fixed arrays) outlives it, also when making
// it failed part way.
class Exchange {
  public:
    // The request carries the settings' user and the Base64 form of their
    // password; the waits are bounded by their timeout. Throws
    // std::bad_alloc when out of memory.
    explicit Exchange(const Settings& settings);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // The toolkit's context: a caller may point it at another endpoint
    // before run().
    scloseSOAPProxy& proxy() { return proxy_; }
    // Runs the exchange over `connection` instead of a TCP connection; it
    // must outlive the exchange.
    void useConnection(Connection& connection) { connection_ = &connection; }

    // Sends the request and reads the answer. Returns SOAP_OK with the
    // service's returnCode in `returnCode`, or the toolkit's error code, with
    // `returnCode` untouched. A run in which the runtime could not allocate
    // memory fails with SOAP_EOM, even where the runtime carried on, and
    // sends nothing from then on.
    int run(int& returnCode);
    // Whether the runtime could not allocate memory for the exchange.
    bool lackedMemory() const { return allocations_.failed(); }

    // The toolkit's report of a failed run, with the password and its Base64
    // form masked; empty after success.
    std::string report();

  private:
    static Exchange& of(soap* context);
    static SOAP_SOCKET open(soap* context, const char* endpoint, const char* host, int port);
    static int send(soap* context, const char* data, std::size_t size);
    static int sendGathered(soap* context);
    static std::size_t receive(soap* context, char* buffer, std::size_t size);
    static int noteBodyPiece(soap* context, const char* piece, std::size_t size);
    static int close(soap* context);
    static int closeSocket(soap* context, SOAP_SOCKET socket);
    static int noteAnswerEnded(soap* context);
    static int parseHead(soap* context);
    static int parseHeader(soap* context, const char* name, const char* value);
    static void* refuseDimeAttachment(soap* context, const char* id, const char* type, const char* options);
    static void* refuseMimeAttachment(soap* context, void* handle, const char* id, const char* type,
                                      const char* description, soap_mime_encoding encoding);
    int flushGathered(soap& context);
    bool receivePending(soap& context);
    bool interimStatusLineHolds(soap& context);
    int refuseHead(soap& context, const HeadRefusal& refusal);
    void frameBody(soap& context, int status);
    int awaitAnswerEnd(soap& context);
    bool readTrailer(soap& context);

    // Outlives the context, which reports to it until its end.
    AllocationRecord allocations_;
    scloseSOAPProxy proxy_;
    _ns1__sessionclose request_;  // wipes its strings as it goes
    _ns1__sessioncloseResponse response_;
    std::string password_;
    SocketConnection socket_;
    Connection* connection_ = &socket_;
    std::size_t gatheredBytes_ = 0;
    std::size_t pendingBegin_ = 0;
    std::size_t pendingEnd_ = 0;
    std::size_t bufferMost_ = 0;  // the most the buffer below ever held: what is wiped of it
    std::size_t received_ = 0;   // off the connection
    std::size_t delivered_ = 0;  // to the toolkit
    bool receiveFailed_ = false;  // a receive failed, or its wait ran out
    bool lastChunkRead_ = false;
    bool answerEnded_ = false;
    // The toolkit's own readers of the HTTP head, which parseHead and
    // parseHeader wrap.
    int (*defaultParse_)(soap*) = nullptr;
    int (*defaultParseHeader_)(soap*, const char*, const char*) = nullptr;
    bool headRead_ = false;   // the toolkit began to read an HTTP head
    bool headEnded_ = false;  // and has read it
    HeadBytes headBytes_;
    BodyFraming framing_{maxAnswerBytes};
    const HeadRefusal* headRefusal_ = nullptr;
    HeadRefusal interimRefusal_{};
    int status_ = 0;                    // the answer's, once its head is read
    const char* statusLine_ = nullptr;  // that of a 400 or 500, in the context
    // Where the answer ends, counted in bytes handed to the toolkit, once its
    // head says.
    std::size_t answerEnd_ = SIZE_MAX;
    // The request, gathered as the toolkit hands it over (its HTTP head, then
    // its body), to go out in one write; then, as the request has gone out
    // whole before the answer comes, what came off the connection and is
    // not yet handed to the toolkit, which gets it a head or a line at most
    // at a time. The last member: operator delete wipes what lies before
    // it, the destructor what it was used for.
    union {
        char gathered_[SOAP_BUFLEN];
        char pending_[SOAP_BUFLEN];
    };
};

}  // namespace valdrin
