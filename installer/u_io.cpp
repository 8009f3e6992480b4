/*
 * Turns a Windows version record into a numeric code, and a code into its short text. Both
 * functions rest on the numbering of OsCode: the classifier picks a code from the family, major
 * and minor numbers, and the table of texts is indexed by that same code, so a new code needs its
 * text at the matching position.
 */
#include "u_io.h"

namespace installer {

std::string _OSDesc(int code) {
    static const char *const kNames[] = {"Win95",      "Win98",        "Win98se",    "WinME",        "WinNT",
                                         "Win2000",    "WinXP",        "XPPro64",    "Server2003",   "HomeServer",
                                         "Server2003r2", "WinVista",   "Server2008", "Server2008r2", "Win7",
                                         "Win8",       "Win8.1",       "Win10"};
    if (code < 0 || code > COSWIN10) return "Unknown";
    return kNames[code];
}

int _GetOperatingSystem(const WindowsVersion &version, const std::function<std::string()> &registryVersion) {
    int code = COSUNKNOWN;
    if (!version.nt) {
        if (version.major == 4 && version.minor == 0) code = COSWIN95;
        if (version.major == 4 && version.minor == 10) {
            // The second character decides: " A" gives COSWIN98SE. The size test comes first, so
            // an empty or one-character text gives COSWIN98.
            code = version.servicePack.size() > 1 && version.servicePack[1] == 'A' ? COSWIN98SE : COSWIN98;
        }
        if (version.major == 4 && version.minor == 90) code = COSWINME;
        return code;
    }
    const bool workstation = version.productType == 1;
    if (version.major == 3 || version.major == 4) code = COSWINNT;
    if (version.major == 5 && version.minor == 0) code = COSWIN2000;
    if (version.major == 5 && version.minor == 1) code = COSXP;
    if (version.major == 5 && version.minor == 2) code = COSSERVER2003;
    if (version.major == 6 && version.minor == 0) code = workstation ? COSWINVISTA : COSSERVER2008;
    if (version.major == 6 && version.minor == 1) code = workstation ? COSWIN7 : COSSERVER2008R2;
    if (version.major == 6 && version.minor == 2) code = COSWIN8;
    if (version.major == 10) code = COSWIN10;
    // Windows reports 6.2 to programs that do not declare the later versions.
    if (code == COSWIN8) {
        // A record of 6.2 with the answer "10.0" ends as COSWIN10; an answer such as "-1" matches
        // neither test and leaves COSWIN8.
        if (registryVersion() == "6.3") code = COSWIN81;
        if (registryVersion() == "10.0") code = COSWIN10;
    }
    return code;
}

}  // namespace installer
