/*
 * Prepares a folder in which ipptool can run the installed IPP Everywhere suite, runs it there and
 * tallies the printed results. The installed test files are linked into the folder and empty
 * sample files are created next to them, which avoids writing to the system folder. Preparation
 * must come first, because the suite is started through its link.
 */
#include "ipp_everywhere.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app_server.h"
#include "test_documents.h"

namespace mtxapp::test {

namespace {
namespace fs = std::filesystem;
constexpr const char *kIppToolFolder = "/usr/share/cups/ipptool";
}  // namespace

IppEverywhereReport runIppEverywhere(const std::string &folder, const std::string &printerUri,
                                     const std::string &prefix) {
    IppEverywhereReport report;
    const std::string tests = folder + "/ipptool";
    fs::create_directories(tests);
    // Opened before anything is linked, so a missing suite ends the run with `failure` set and
    // `status` still -1.
    std::ifstream suite(std::string(kIppToolFolder) + "/ipp-everywhere.test");
    if (!suite) {
        report.failure = "cups-ipp-utils is not installed";
        return report;
    }
    for (const fs::directory_entry &entry : fs::directory_iterator(kIppToolFolder)) {
        const fs::path link = tests / entry.path().filename();
        // symlink_status looks at the link itself, so even a dangling one counts as present.
        // Without this check a second run in the same folder would throw on creating it again.
        if (entry.path().extension() == ".test" && !fs::exists(fs::symlink_status(link))) {
            fs::create_symlink(entry.path(), link);
        }
    }
    // The capture is the relative path after FILE: "FILE pwg-raster-samples/a.pwg" yields
    // "pwg-raster-samples/a.pwg".
    const std::regex sample(R"(FILE\s+(pwg-raster-samples[^\s]+))");
    int samples = 0;
    for (std::string line; std::getline(suite, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, sample)) continue;
        const fs::path placeholder = fs::path(tests) / match[1].str();
        fs::create_directories(placeholder.parent_path());
        // The temporary stream creates the empty file and closes it at once.
        std::ofstream{placeholder};
        ++samples;
    }
    if (samples == 0) {
        report.failure = "ipp-everywhere.test prints no sample files any more: the stand-ins need a new look";
        return report;
    }
    const std::string jpeg = folder + "/ramp.jpg";
    writeFile(jpeg, rampJpeg(200, 100));
    report.status = runCommand(prefix + "ipptool -t -f " + quoted(jpeg) + " " + quoted(printerUri) + " " +
                                   quoted(tests + "/ipp-everywhere.test"),
                               &report.text);
    std::istringstream lines(report.text);
    for (std::string line; std::getline(lines, line);) {
        // Counts lines, not occurrences, so a line adds at most one to each total.
        report.passed += line.find("[PASS]") != std::string::npos ? 1 : 0;
        report.failed += line.find("[FAIL]") != std::string::npos ? 1 : 0;
    }
    return report;
}

}  // namespace mtxapp::test
