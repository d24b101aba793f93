#pragma once

#include <cups/cups.h>

// libcups, loaded with dlopen by the print job process when it starts: the
// calculator itself never maps it, nor its GnuTLS, Kerberos and the rest.
struct LibCups {
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2;
    decltype(&::cupsServer) cupsServer;
    decltype(&::ippPort) ippPort;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpClose) httpClose;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest;
    decltype(&::cupsFreeDests) cupsFreeDests;
    decltype(&::cupsGetOption) cupsGetOption;
    decltype(&::cupsAddOption) cupsAddOption;
    decltype(&::cupsFreeOptions) cupsFreeOptions;
    decltype(&::cupsCreateJob) cupsCreateJob;
    decltype(&::cupsStartDocument) cupsStartDocument;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData;
    decltype(&::cupsGetResponse) cupsGetResponse;
    decltype(&::ippGetStatusCode) ippGetStatusCode;
    decltype(&::ippDelete) ippDelete;
    decltype(&::cupsCancelJob2) cupsCancelJob2;
    decltype(&::cupsLastErrorString) cupsLastErrorString;
};

// The library as the package depends on it, libcups2's.
inline constexpr const char* libCupsName = "libcups.so.2";

// Null when the library is not there or lacks one of the functions.
const LibCups* loadLibCups();
