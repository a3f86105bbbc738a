#pragma once

// Built into the toolkit's runtime and into the code generated for the
// service, ahead of the toolkit's own headers, as the way they free memory
// (SOAP_FREE) and make and free objects (SOAP_NEW, SOAP_NEW_ARRAY,
// SOAP_DELETE, SOAP_DELETE_ARRAY). The
// generated readers make objects of their own from what a peer sends (a
// fault's detail, elements after the response, elements with an id), which
// may repeat a secret: each object's storage is a block that wipeAndFree
// wipes when it is freed, and a string's characters are wiped before the
// string goes. A class declared to soapcpp2 that holds strings wipes them in
// its own destructor.
//
// As with the toolkit's own definitions, making an object returns null when
// there is no memory, and the context may be null. What is made here is
// freed only here: the context's destroy() takes back every object it made,
// and this binding has no type that the toolkit hands over to a plain delete.

#include "Wipe.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

struct soap;

namespace valdrin::platform {

// A block of `size` bytes for objects made for `context` (which may be
// null), from the allocator whose blocks wipeAndFree takes back; null when
// there is no memory.
void* allocateObjects(soap* context, std::size_t size);

// The alignment every malloc block has on the platforms built for (8 bytes
// on 32-bit processors, 16 on 64-bit ones).
template <class T>
inline constexpr bool fitsAnyBlock = alignof(T) <= 2 * sizeof(void*);

template <class T>
void destroyWiped(T& object) {
    if constexpr (std::is_same_v<T, std::string>)
        ::valdrin::wipe(object);
    object.~T();
}

// The toolkit's types are made without a constructor that throws.
template <class T>
T* newObject(soap* context) {
    static_assert(fitsAnyBlock<T>);
    void* storage = allocateObjects(context, sizeof(T));
    return storage ? new (storage) T : nullptr;
}

template <class T>
void deleteObject(T* object) {
    if (!object)
        return;
    destroyWiped(*object);
    wipeAndFree(object);
}

// An array's block starts with its count, so that its deletion knows how
// many elements to destroy; the elements follow at their alignment.
template <class T>
inline constexpr std::size_t arrayHeaderSize = alignof(T) > sizeof(std::size_t) ? alignof(T) : sizeof(std::size_t);

template <class T>
T* newArray(soap* context, std::size_t count) {
    static_assert(fitsAnyBlock<T>);
    if (count > (SIZE_MAX - arrayHeaderSize<T>) / sizeof(T))
        return nullptr;
    auto* storage = static_cast<unsigned char*>(allocateObjects(context, arrayHeaderSize<T> + count * sizeof(T)));
    if (!storage)
        return nullptr;
    std::memcpy(storage, &count, sizeof count);
    T* elements = reinterpret_cast<T*>(storage + arrayHeaderSize<T>);
    for (std::size_t i = 0; i < count; ++i)
        new (elements + i) T;
    return elements;
}

template <class T>
void deleteArray(T* elements) {
    if (!elements)
        return;
    unsigned char* storage = reinterpret_cast<unsigned char*>(elements) - arrayHeaderSize<T>;
    std::size_t count;
    std::memcpy(&count, storage, sizeof count);
    while (count > 0)
        destroyWiped(elements[--count]);
    wipeAndFree(storage);
}

}  // namespace valdrin::platform

#define SOAP_FREE(soap, ptr) ::valdrin::wipeAndFree((void*)(ptr))
#define SOAP_NEW(soap, type) ::valdrin::platform::newObject<type>(soap)
#define SOAP_NEW_ARRAY(soap, type, n) ::valdrin::platform::newArray<type>((soap), static_cast<std::size_t>(n))
#define SOAP_DELETE(soap, obj, type) ::valdrin::platform::deleteObject<type>(obj)
#define SOAP_DELETE_ARRAY(soap, obj, type) ::valdrin::platform::deleteArray<type>(obj)
