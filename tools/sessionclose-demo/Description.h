// The service's description: the WSDL that the toolkit's generator wrote
// from the declaration at build time (shipped as share/Valdrin/scloseSOAP.wsdl),
// its bytes served as they are on a GET of the service's path with the
// query "wsdl" (in any letter case).
#ifndef SESSIONCLOSE_DEMO_DESCRIPTION_H
#define SESSIONCLOSE_DEMO_DESCRIPTION_H

struct soap;

namespace demo {

// Makes `context` (and the copies made from it later) answer such a GET
// with the description, and log it unless quiet; any other GET as the
// toolkit does (405). The path is checked before (Answering.h).
void attachDescription(struct soap& context);

// Whether the request just served on `context` was answered with the
// description.
bool servedDescription(const struct soap& context);

}  // namespace demo

#endif
