// Closes the session, from C# (.NET Framework, .NET or mono: the same source).
// The library is found beside the program: Valdrin.dll of the process's
// processor on Windows, libValdrin.so on Linux.
using System;
using System.Runtime.InteropServices;

static class CloseSession
{
    // The export is cdecl; left out, 32-bit .NET would call it as stdcall
    // and crash after the call.
    [DllImport("Valdrin", CallingConvention = CallingConvention.Cdecl)]
    static extern int Valdrin_API_closeTramok(ref int returnCode);

    static int Main()
    {
        int returnCode = 0;
        if (Valdrin_API_closeTramok(ref returnCode) != 0)
        {
            // Written by the library to the standard error handle (and on
            // Windows the debug output), not through Console.Error.
            Console.Error.WriteLine("the call failed: the library has written its report to stderr");
            return 1;
        }
        Console.WriteLine("returnCode: " + returnCode);
        return 0;
    }
}
