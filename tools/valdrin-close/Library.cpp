/*
 * Gives names to the numbered texts that `carried` looks up.
 */
#include "Library.h"

namespace tool {

std::string Library::version() const { return carried(1); }
std::string Library::endpoint() const { return carried(2); }
std::string Library::serviceNamespace() const { return carried(3); }

}  // namespace tool
