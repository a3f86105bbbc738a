// The service a worker serves connections on: the generated one, which also
// logs every request it refuses before or instead of answering it (a wrong
// path, a request in another namespace, one that is not SOAP), with why.
#ifndef SESSIONCLOSE_DEMO_SERVICE_H
#define SESSIONCLOSE_DEMO_SERVICE_H

#include "soapscloseSOAPService.h"

#include <string>

namespace demo {

class Service : public scloseSOAPService {
  public:
    // With the settings and hooks of `prototype`.
    explicit Service(const struct soap& prototype) : scloseSOAPService(prototype) {}

    int serve() override;
    int dispatch() override;

  private:
    std::string unknownElement_;  // the request element no operation takes, as {namespace}name
};

// The service namespace of this build, from the binding's namespace table.
const char* serviceNamespace(const struct soap& context);

}  // namespace demo

#endif
