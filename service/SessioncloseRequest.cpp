/*
 * Wipes user name and encoded password before the members themselves are destroyed.
 */
#include "soapH.h"

#include "Wipe.h"

_ns1__sessionclose::~_ns1__sessionclose() {
    valdrin::wipe(userName);
    valdrin::wipe(encodedPassword);
}
