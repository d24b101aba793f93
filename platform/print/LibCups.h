#pragma once

#include <cups/cups.h>

// The functions of libcups the print job calls, one entry each, named as in its
// headers. The table below and its lookup are both made from this one list.
#define TALLYREX_LIBCUPS_FUNCTIONS(needed) \
    needed(cupsSetPasswordCB2) \
    needed(cupsServer) \
    needed(ippPort) \
    needed(cupsEncryption) \
    needed(httpConnect2) \
    needed(httpClose) \
    needed(cupsGetNamedDest) \
    needed(cupsFreeDests) \
    needed(cupsGetOption) \
    needed(cupsAddOption) \
    needed(cupsFreeOptions) \
    needed(cupsCreateJob) \
    needed(cupsStartDocument) \
    needed(cupsWriteRequestData) \
    needed(cupsGetResponse) \
    needed(ippGetStatusCode) \
    needed(ippDelete) \
    needed(cupsCancelJob2) \
    needed(cupsLastErrorString)

// libcups, loaded with dlopen by the print job process when it starts: the
// calculator itself never maps it, nor its GnuTLS, Kerberos and the rest.
struct LibCups {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the member's name, not an expression
#define TALLYREX_LIBCUPS_MEMBER(name) decltype(&::name) name;
    TALLYREX_LIBCUPS_FUNCTIONS(TALLYREX_LIBCUPS_MEMBER)
#undef TALLYREX_LIBCUPS_MEMBER
};

// The library as the package depends on it, libcups2's.
inline constexpr const char* libCupsName = "libcups.so.2";

// Null when the library is not there or lacks one of the functions.
const LibCups* loadLibCups();
