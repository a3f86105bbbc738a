// How the service answers: the sessionclose operation and the check of the
// request's path, both reading this shared, read-only state.
#ifndef SESSIONCLOSE_DEMO_ANSWERING_H
#define SESSIONCLOSE_DEMO_ANSWERING_H

#include "UserTable.h"

struct soap;

namespace demo {

extern const char servicePath[];

struct Answering {
    const UserTable* users = nullptr;
    bool quiet = false;
    int (*parseHttpHead)(struct soap*) = nullptr;  // the runtime's own, which the path check wraps
};

// Makes the context (and the copies made from it later) answer from answering,
// which must outlive them.
void attachAnswering(struct soap& context, Answering& answering);

}  // namespace demo

#endif
