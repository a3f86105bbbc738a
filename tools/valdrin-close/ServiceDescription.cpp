/*
 * Walks a WSDL document in the toolkit's DOM and collects what it says of sessionclose: the
 * namespaces its request element may be in, and its SOAP 1.1 actions. readServiceDescription
 * checks the root first and, if that is not WSDL 1.1, returns with only notWsdl set. Elements are
 * matched by namespace and local name through eachChild, one level at a time, so a name at another
 * depth does not count.
 */
#include "ServiceDescription.h"

#include <cstring>

namespace tool {
namespace {

constexpr char wsdlNamespace[] = "http://schemas.xmlsoap.org/wsdl/";
constexpr char soapBindingNamespace[] = "http://schemas.xmlsoap.org/wsdl/soap/";  // SOAP 1.1's
constexpr char schemaNamespace[] = "http://www.w3.org/2001/XMLSchema";
constexpr char operationName[] = "sessionclose";

// The element's children that are {ns}name; text between them is no child.
template <class Visit>
void eachChild(const soap_dom_element& parent, const char* ns, const char* name, Visit visit) {
    for (const soap_dom_element* child = parent.elts; child; child = child->next)
        if (child->match(ns, name))
            visit(*child);
}

// The walk goes on after a match, as eachChild has no way to stop early; the result is the same.
bool hasChild(const soap_dom_element& parent, const char* ns, const char* name) {
    bool found = false;
    eachChild(parent, ns, name, [&](const soap_dom_element&) { found = true; });
    return found;
}

// An unqualified attribute's value; none when it is not there.
std::optional<std::string> attribute(const soap_dom_element& element, const char* name) {
    const soap_dom_attribute* found = element.att_get("", name);
    if (!found)
        return std::nullopt;
    // An attribute that is present without text becomes an empty string, which callers keep apart
    // from a missing one.
    return std::string(found->text ? found->text : "");
}

// A missing attribute compares unequal to any name, so an element without a name is passed over.
bool named(const soap_dom_element& element, const char* name) { return attribute(element, "name") == name; }

// {namespace}local of an element, as the DOM read it.
std::string qualifiedName(const soap_dom_element& element) {
    const char* colon = std::strchr(element.name, ':');
    // The prefix is the document's own choice and is dropped: "s:Envelope" shows as {its
    // namespace}Envelope.
    return "{" + std::string(element.nstr ? element.nstr : "") + "}" + (colon ? colon + 1 : element.name);
}

}  // namespace

ServiceDescription readServiceDescription(const soap_dom_element& root) {
    ServiceDescription description;
    if (!root.name) {
        description.notWsdl = "it is text without an element";
        return description;
    }
    if (!root.match(wsdlNamespace, "definitions")) {
        description.notWsdl = "its root element is " + qualifiedName(root) + ", not {" + wsdlNamespace + "}definitions";
        return description;
    }
    description.targetNamespace = attribute(root, "targetNamespace");
    description.imports = hasChild(root, wsdlNamespace, "import");
    eachChild(root, wsdlNamespace, "types", [&](const soap_dom_element& types) {
        eachChild(types, schemaNamespace, "schema", [&](const soap_dom_element& schema) {
            eachChild(schema, schemaNamespace, "element", [&](const soap_dom_element& element) {
                // The first declaration wins, across all schemas. A schema without a
                // targetNamespace yields an empty string rather than no value, so that
                // requestNamespace does not fall back to the description's own namespace.
                if (!description.elementNamespace && named(element, operationName))
                    description.elementNamespace = attribute(schema, "targetNamespace").value_or("");
            });
        });
    });
    eachChild(root, wsdlNamespace, "binding", [&](const soap_dom_element& binding) {
        if (!hasChild(binding, soapBindingNamespace, "binding"))
            return;  // another protocol's (SOAP 1.2, HTTP)
        eachChild(binding, wsdlNamespace, "operation", [&](const soap_dom_element& operation) {
            if (!named(operation, operationName))
                return;
            // Stays empty if the binding gives no soapAction, and is added all the same: an empty
            // list thus means that no SOAP 1.1 binding has the operation, not that its action is
            // missing.
            std::string action;
            eachChild(operation, soapBindingNamespace, "operation", [&](const soap_dom_element& soapOperation) {
                action = attribute(soapOperation, "soapAction").value_or("");
            });
            description.actions.push_back(action);
        });
    });
    return description;
}

}  // namespace tool
