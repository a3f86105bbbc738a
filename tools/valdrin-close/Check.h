#pragma once

#include "Library.h"

namespace tool {

// Shows, without calling the service, what `library` would read and where it
// would send it. Returns the program's exit status: 0 when a call can be
// made, 1 when it cannot (no settings file, or the library refuses the
// file or its values).
int checkLibrary(const Library& library);

// A note on stderr, before a call, when the settings file of `library` is
// missing: the call then goes out with empty credentials.
void warnOfMissingSettings(const Library& library);

// Whether a call of `library` refuses its settings and sends nothing, as
// --check tells it: the library cannot know its folder, or refuses the file
// or what it holds.
bool settingsRefused(const Library& library);

}  // namespace tool
