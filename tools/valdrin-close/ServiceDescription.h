#pragma once

// What a service's WSDL 1.1 description, read into the toolkit's DOM, says
// of the one operation the library calls: the namespace its request element
// is in, and the SOAP action of sessionclose in its SOAP 1.1 bindings (the
// library speaks SOAP 1.1 only).

#include "stdsoap2.h"

#include <optional>
#include <string>
#include <vector>

namespace tool {

struct ServiceDescription {
    // Why the document is no WSDL 1.1 description (its root element is
    // another); empty when it is one, and then the rest holds.
    std::string notWsdl;
    // The description's targetNamespace, as written.
    std::optional<std::string> targetNamespace;
    // The namespace of the element sessionclose, where a schema of the
    // description declares it: that schema's targetNamespace, or empty for
    // a schema without one.
    std::optional<std::string> elementNamespace;
    // The soapAction of sessionclose in each SOAP 1.1 binding, as written
    // (empty where it has none).
    std::vector<std::string> actions;
    // Whether it imports parts of itself (wsdl:import) from elsewhere.
    bool imports = false;

    // Where the library's request would go: the element's namespace where
    // the description declares it, else its target namespace.
    const std::optional<std::string>& requestNamespace() const {
        return elementNamespace ? elementNamespace : targetNamespace;
    }
};

ServiceDescription readServiceDescription(const soap_dom_element& root);

}  // namespace tool
