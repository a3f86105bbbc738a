// Windows only: module paths in every form the system (or Wine) gives them,
// made plain for the profile functions and the library's path rules.

#include "platform/win32/Paths.h"

#include <gtest/gtest.h>

namespace {

TEST(ModulePath, PrefixedAndShareFormsBecomePlain) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {LR"(C:\Apps\Valdrin.dll)", LR"(C:\Apps\Valdrin.dll)"},
        {LR"(\\?\C:\Apps\Valdrin.dll)", LR"(C:\Apps\Valdrin.dll)"},
        {LR"(\\.\C:\Apps\Valdrin.dll)", LR"(C:\Apps\Valdrin.dll)"},
        {LR"(\??\C:\Apps\Valdrin.dll)", LR"(C:\Apps\Valdrin.dll)"},
        {LR"(\\?\UNC\server\share\Valdrin.dll)", LR"(\\server\share\Valdrin.dll)"},
        {LR"(\??\UNC\server\share\Valdrin.dll)", LR"(\\server\share\Valdrin.dll)"},
        {LR"(UNC\server\share\Valdrin.dll)", LR"(\\server\share\Valdrin.dll)"},  // as Wine names it
        {LR"(\\server\share\Valdrin.dll)", LR"(\\server\share\Valdrin.dll)"},
        {LR"(\\?\Volume{0a1b}\Valdrin.dll)", LR"(\\?\Volume{0a1b}\Valdrin.dll)"},  // no plain form: left as it is
        {LR"(\\.\UNC\server\share\Valdrin.dll)", LR"(\\.\UNC\server\share\Valdrin.dll)"},
        {L"", L""},
    };
    for (const auto& [given, plain] : cases)
        EXPECT_EQ(valdrin::platform::plainModulePath(given), plain);
}

}  // namespace
