// Who may do what with the printer application as the package runs it (as root, on every
// address): another computer of the shop in a network namespace of its own, joined to
// the server's by a veth pair; a second account through runuser; a request too large; no
// DNS-SD daemon; a full disk under the state file; a job that asks for the drawer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_server.h"
#include "ipp_everywhere.h"
#include "loopback_port.h"
#include "network_pair.h"
#include "test_documents.h"

namespace mtxapp::test {
namespace {

namespace fs = std::filesystem;
using ostrel::test::NetworkPair;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char *kPrinter = "receipts";

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One IPP request in ipptool's language: the operation, the target and the attributes.
std::string ippTest(const std::string &operation, const std::string &target, const std::string &attributes,
                    const std::string &user = "till") {
    return "{\n NAME \"" + operation + "\"\n OPERATION " + operation +
           "\n GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n"
           " ATTR naturalLanguage attributes-natural-language en\n ATTR uri " +
           (target.find("/ipp/system") != std::string::npos ? "system-uri " : "printer-uri ") + target +
           "\n ATTR name requesting-user-name " + user + "\n" + attributes + "}\n";
}

class PrinterAppAccess : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "network namespaces, mounts and runuser need root";
        fs::remove_all(folder_);
        fs::create_directories(folder_ + "/out");
        pair_ = std::make_unique<NetworkPair>();
        ASSERT_EQ(pair_->failure(), "");
        ServerSetup setup;
        setup.prefix = pair_->onServer();
        setup.everyAddress = true;
        setup.options = {"test-file-devices=on"};
        start(setup);
    }

    void start(ServerSetup setup) {
        server_.reset();
        server_ = std::make_unique<AppServer>(folder_ + "/app", std::move(setup));
        ASSERT_EQ(server_->failure(), "");
        std::string output;
        ASSERT_EQ(server_->run({"add", "-d", kPrinter, "-m", "mtx-r410_80mm", "-v", "file://" + folder_ + "/out"},
                               &output),
                  0)
            << output << server_->logTail();
    }

    std::string base(bool remote) const {
        return std::string("http://") + (remote ? NetworkPair::kServerAddress : "127.0.0.1") + ":" +
               std::to_string(server_->port());
    }
    std::string side(bool remote) const { return remote ? pair_->onClient() : pair_->onServer(); }

    // The HTTP status of a page, from the other computer or from the server's own.
    std::string pageStatus(bool remote, const std::string &path, const std::string &curlOptions = "") const {
        std::string code;
        runCommand(side(remote) + "curl -s -o /dev/null -w '%{http_code}' " + curlOptions + " " +
                       quoted(base(remote) + path),
                   &code);
        return code;
    }

    // ipptool's verbose report of one request.
    std::string ipp(bool remote, const std::string &operation, const std::string &attributes = "",
                    const std::string &user = "till", const std::string &target = "") {
        const std::string file = folder_ + "/request-" + std::to_string(++requests_) + ".test";
        const std::string uri = target.empty() ? base(remote) + "/ipp/print/" + kPrinter : base(remote) + target;
        std::ofstream(file) << ippTest(operation, uri, attributes, user);
        std::string report;
        runCommand(side(remote) + "ipptool -tv " + quoted(uri) + " " + quoted(file), &report);
        return report;
    }

    std::string folder_ = (fs::path(testing::TempDir()) / "printer-app-access").lexically_normal().string();
    std::unique_ptr<NetworkPair> pair_;
    std::unique_ptr<AppServer> server_;
    int requests_ = 0;
};

// The web pages that change something or name the jobs answer the other computer with
// 403; the home page answers both; the server's own computer reaches every page.
TEST_F(PrinterAppAccess, WebPagesThatChangeThingsAreForThisComputerOnly) {
    struct Case {
        const char *path;
        const char *fromAnotherComputer;
    };
    const Case cases[] = {
        {"/", "200"},           {"/receipts/icon-md.png", "200"}, {"/style.css", "200"},
        {"/receipts", "403"},   {"/receipts/", "403"},
        {"/security", "403"},   {"/%73ecurity", "403"},      {"/addprinter", "403"},
        {"/config", "403"},     {"/network", "403"},         {"/logs", "403"},
        {"/receipts/delete", "403"}, {"/receipts/config", "403"}, {"/receipts/printing", "403"},
        {"/receipts/jobs", "403"},   {"/receipts/media", "403"},  {"/receipts/supplies", "403"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pageStatus(true, c.path), c.fromAnotherComputer) << c.path;
    }
    for (const char *path : {"/security", "/receipts/delete", "/receipts/printing"}) {
        EXPECT_EQ(pageStatus(false, path), "200") << path;
    }
    // The printer's deletion posted from the other computer: refused, the printer stays.
    EXPECT_EQ(pageStatus(true, "/receipts/delete", "-d session=0 -d action=delete"), "403");
    EXPECT_EQ(pageStatus(true, "/security", "-d session=0 -d new_password=x -d new_password2=x"), "403");
    std::string printers;
    ASSERT_EQ(server_->run({"printers"}, &printers), 0);
    EXPECT_EQ(printers, std::string(kPrinter) + "\n");
    EXPECT_THAT(server_->logTail(), HasSubstr("Refused"));
}

// IPP's administrative operations: refused to the other computer with
// client-error-forbidden, done for the server's own; its ordinary requests answered.
TEST_F(PrinterAppAccess, AdministrativeIppOperationsAreForThisComputerOnly) {
    for (const char *operation : {"Pause-Printer", "Disable-Printer", "Cancel-Current-Job", "Hold-New-Jobs",
                                  "Cancel-Jobs", "Set-Printer-Attributes"}) {
        EXPECT_THAT(ipp(true, operation), HasSubstr("status-code = client-error-forbidden")) << operation;
    }
    for (const char *operation : {"Shutdown-All-Printers", "Delete-Printer", "Disable-All-Printers"}) {
        EXPECT_THAT(ipp(true, operation, "", "till", "/ipp/system"), HasSubstr("client-error-forbidden")) << operation;
    }
    EXPECT_THAT(ipp(true, "Get-Printer-Attributes"), HasSubstr("status-code = successful-ok"));
    EXPECT_THAT(ipp(false, "Pause-Printer"), HasSubstr("status-code = successful-ok"));
    EXPECT_THAT(ipp(false, "Resume-Printer"), HasSubstr("status-code = successful-ok"));

    // A job waiting for its document, of the shopkeeper's: another user may not cancel
    // it from the other computer, its owner may.
    const std::string created = ipp(true, "Create-Job", "", "shopkeeper");
    std::smatch id;
    ASSERT_TRUE(std::regex_search(created, id, std::regex(R"(job-id \(integer\) = (\d+))"))) << created;
    const std::string job = " ATTR integer job-id " + id[1].str() + "\n";
    EXPECT_THAT(ipp(true, "Cancel-Job", job, "till"), HasSubstr("client-error-forbidden"));
    EXPECT_THAT(ipp(true, "Cancel-Job", job, "shopkeeper"), HasSubstr("status-code = successful-ok"));
}

// Another user's jobs show blank names and owners, as CUPS's JobPrivateValues do by
// default; the owner and the administrator see them.
TEST_F(PrinterAppAccess, OtherUsersJobNamesAreHidden) {
    ASSERT_THAT(ipp(true, "Create-Job", " ATTR name job-name secret-order-42\n", "alice"),
                HasSubstr("status-code = successful-ok"));
    const std::string wanted = " ATTR keyword requested-attributes job-id,job-name,job-originating-user-name\n";
    const std::string stranger = ipp(true, "Get-Jobs", wanted, "till");
    EXPECT_THAT(stranger, HasSubstr("status-code = successful-ok"));
    EXPECT_THAT(stranger, HasSubstr("job-id (integer) = 1"));
    EXPECT_THAT(stranger, Not(HasSubstr("secret-order-42")));
    EXPECT_THAT(stranger, Not(HasSubstr("alice")));
    const std::string single = ipp(true, "Get-Job-Attributes", " ATTR integer job-id 1\n" + wanted, "till");
    EXPECT_THAT(single, HasSubstr("status-code = successful-ok"));
    EXPECT_THAT(single, Not(HasSubstr("secret-order-42")));
    EXPECT_THAT(ipp(true, "Get-Jobs", wanted, "alice"), HasSubstr("secret-order-42"));
    EXPECT_THAT(ipp(false, "Get-Jobs", wanted, "till"), HasSubstr("secret-order-42"));
    // A job waiting for its document would hold the server's shutdown.
    EXPECT_THAT(ipp(false, "Cancel-Job", " ATTR integer job-id 1\n", "alice"), HasSubstr("successful-ok"));
}

// The server as the package's unit starts it (every address, TLS on, the log on standard
// error), its credentials made in its state folder: CUPS's IPP Everywhere tests pass
// from the other computer, and printer-uri-supported pairs the ipp and ipps URIs with
// uri-security-supported.
TEST_F(PrinterAppAccess, IppEverywhereConformanceTestsPassWithTlsAsTheUnitRunsIt) {
    ServerSetup setup;
    setup.prefix = pair_->onServer();
    setup.everyAddress = true;
    setup.options = {"test-file-devices=on", "tls=on", "log-file=-"};
    setup.standardError = folder_ + "/stderr.log";
    start(setup);
    const std::string uris = ipp(true, "Get-Printer-Attributes",
                                 " ATTR keyword requested-attributes printer-uri-supported,uri-security-supported,"
                                 "uri-authentication-supported\n");
    const std::string path = std::string(NetworkPair::kServerAddress) + ":" + std::to_string(server_->port()) +
                             "/ipp/print/" + kPrinter;
    EXPECT_THAT(uris, HasSubstr("uri-security-supported (1setOf keyword) = none,tls"));
    EXPECT_THAT(uris, HasSubstr("printer-uri-supported (1setOf uri) = ipp://" + path + ",ipps://" + path));
    EXPECT_THAT(uris, HasSubstr("uri-authentication-supported (1setOf keyword) = none,none"));
    std::string secure;
    runCommand(pair_->onClient() + "ipptool -tv " + quoted("ipps://" + path) +
                   " /usr/share/cups/ipptool/get-printer-attributes.test",
               &secure);
    EXPECT_THAT(secure, HasSubstr("status-code = successful-ok")) << secure;
    bool credentials = false;
    for (const auto &entry : fs::directory_iterator(folder_ + "/app/tls")) {
        credentials = credentials || entry.path().extension() == ".crt";
    }
    EXPECT_TRUE(credentials);

    // The tests want a printer that has been up for a second at least.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const IppEverywhereReport report =
        runIppEverywhere(folder_ + "/ipptool", "ipp://" + path, pair_->onClient());
    ASSERT_EQ(report.failure, "");
    EXPECT_EQ(report.status, 0) << report.text << readAll(setup.standardError).substr(0, 4000);
    EXPECT_EQ(report.failed, 0) << report.text;
    EXPECT_GE(report.passed, 30) << report.text;
}

// With a PAM service, an administrators' group and TLS, the other computer administers
// over https once signed in; over plain http, or unsigned, it still may not. The PAM
// service is the test's own, in the server's mount namespace: it lets anyone in, so
// that the group decides.
TEST_F(PrinterAppAccess, PamAndTlsLetTheOtherComputerAdministerOverHttps) {
    ServerSetup setup;
    setup.prefix = pair_->onServer();
    setup.everyAddress = true;
    setup.options = {"test-file-devices=on", "tls=on", "auth-service=mtx-r410-test", "admin-group=root"};
    setup.beforeStart =
        "mount -t tmpfs tmpfs /etc/pam.d && printf 'auth required pam_permit.so\\naccount required "
        "pam_permit.so\\n' >/etc/pam.d/mtx-r410-test";
    start(setup);
    const std::string secure = "https://" + std::string(NetworkPair::kServerAddress) + ":" +
                               std::to_string(server_->port());
    auto status = [&](const std::string &url, const std::string &options) {
        std::string code;
        runCommand(pair_->onClient() + "curl -sk -o /dev/null -w '%{http_code}' " + options + " " + quoted(url), &code);
        return code;
    };
    EXPECT_EQ(status(secure + "/security", "-u root:anything"), "200");
    EXPECT_EQ(status(secure + "/security", "-u nobody:anything"), "403") << server_->logTail();
    EXPECT_NE(status(secure + "/security", ""), "200");
    EXPECT_EQ(pageStatus(true, "/security", "-u root:anything"), "403");
    const std::string ippsUri = "ipps://" + std::string(NetworkPair::kServerAddress) + ":" +
                                std::to_string(server_->port()) + "/ipp/print/" + kPrinter;
    for (const char *operation : {"Pause-Printer", "Disable-Printer", "Cancel-Current-Job", "Cancel-Jobs"}) {
        const std::string file = folder_ + "/" + operation + ".test";
        std::ofstream(file) << ippTest(operation, ippsUri, "");
        std::string report;
        runCommand(pair_->onClient() + "ipptool -tv " + quoted(ippsUri) + " " + quoted(file), &report);
        EXPECT_THAT(report, Not(HasSubstr("status-code = successful-ok"))) << operation << report;
    }
    // remote-admin=off keeps it on this machine even so.
    setup.options.push_back("remote-admin=off");
    start(setup);
    EXPECT_EQ(status("https://" + std::string(NetworkPair::kServerAddress) + ":" + std::to_string(server_->port()) +
                         "/security",
                     "-u root:anything"),
              "403");
}

// Sub-commands and IPP give a printer a file: device only under the tests' own option:
// a root server would write wherever the URI says.
TEST_F(PrinterAppAccess, FileDevicesAreRefusedWithoutTheTestsOption) {
    ServerSetup setup;
    setup.prefix = pair_->onServer();
    setup.everyAddress = true;
    server_ = std::make_unique<AppServer>(folder_ + "/plain", setup);
    ASSERT_EQ(server_->failure(), "");
    const std::string target = folder_ + "/planted";
    fs::create_directories(target);
    std::string output;
    EXPECT_NE(server_->run({"add", "-d", "sneaky", "-m", "mtx-r410_80mm", "-v", "file://" + target}, &output), 0)
        << output;
    EXPECT_THAT(ipp(false, "Create-Printer",
                    " ATTR name printer-name sneaky2\n ATTR keyword smi55357-driver mtx-r410_80mm\n"
                    " ATTR uri smi55357-device-uri file://" +
                        target + "\n",
                    "root", "/ipp/system"),
                Not(HasSubstr("status-code = successful-ok")));
    EXPECT_EQ(server_->run({"add", "-d", "fine", "-m", "mtx-r410_80mm", "-v", "socket://127.0.0.1:9"}, &output), 0)
        << output;
    std::string printers;
    server_->run({"printers"}, &printers);
    EXPECT_EQ(printers, "fine\n");
    EXPECT_THAT(readAll(folder_ + "/plain/app.log"), HasSubstr("file devices are not allowed"));
}

// The sub-command socket is root's alone; another account that reaches it anyway (were
// it made writable) is refused on its credentials, and cannot stop the server.
TEST_F(PrinterAppAccess, SubCommandSocketRefusesOtherAccounts) {
    std::string mode;
    ASSERT_EQ(server_->inServerMounts("stat -c %a:%U /run/mtx-r410-printer-app.sock", &mode), 0) << mode;
    EXPECT_EQ(mode, "600:root\n");
    std::string output;
    server_->runAs("nobody", {"printers"}, &output);
    EXPECT_THAT(output, Not(HasSubstr(kPrinter)));

    ASSERT_EQ(server_->inServerMounts("chmod 0777 /run/mtx-r410-printer-app.sock"), 0);
    server_->runAs("nobody", {"shutdown"}, &output);
    server_->runAs("nobody", {"delete", "-d", kPrinter}, &output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string printers;
    ASSERT_EQ(server_->run({"printers"}, &printers), 0) << printers;
    EXPECT_EQ(printers, std::string(kPrinter) + "\n");
    EXPECT_THAT(readAll(folder_ + "/app/app.log"), HasSubstr("Refused user 65534 on the sub-command socket"));
}

// Another account of the server's own machine reaching it through 127.0.0.1 is that
// account: it prints and reads, but administers no more than the other computer.
TEST_F(PrinterAppAccess, OtherAccountsOfThisMachineCannotAdministerThroughLoopback) {
    const std::string url = base(false) + "/security";
    std::string code;
    runCommand(pair_->onServer() + "runuser -u nobody -- curl -s -o /dev/null -w '%{http_code}' " + quoted(url), &code);
    EXPECT_EQ(code, "403");
    EXPECT_EQ(pageStatus(false, "/security"), "200");
    const std::string uri = base(false) + "/ipp/print/" + kPrinter;
    const std::string file = folder_ + "/pause.test";
    std::ofstream(file) << ippTest("Pause-Printer", uri, "");
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    std::string report;
    runCommand(pair_->onServer() + "runuser -u nobody -- ipptool -tv " + quoted(uri) + " " + quoted(file), &report);
    EXPECT_THAT(report, HasSubstr("client-error-forbidden"));
    std::ofstream(file) << ippTest("Get-Printer-Attributes", uri, "");
    runCommand(pair_->onServer() + "runuser -u nobody -- ipptool -tv " + quoted(uri) + " " + quoted(file), &report);
    EXPECT_THAT(report, HasSubstr("status-code = successful-ok"));
}

// A Get-Printer-Attributes asking for 5,000 attributes is refused before PAPPL works
// through them; the server answers the next request at once.
TEST_F(PrinterAppAccess, OversizedRequestsAreRefusedBeforePapplReadsThem) {
    std::string names;
    for (int i = 0; i < 5000; ++i) names += (i > 0 ? "," : "") + std::string("printer-name-") + std::to_string(i);
    EXPECT_THAT(ipp(true, "Get-Printer-Attributes", " ATTR keyword requested-attributes " + names + "\n"),
                HasSubstr("client-error-request-entity-too-large"));
    std::string many;
    for (int i = 0; i < 400; ++i) many += " ATTR keyword x-" + std::to_string(i) + " a\n";
    EXPECT_THAT(ipp(true, "Get-Printer-Attributes", many), HasSubstr("client-error-request-entity-too-large"));
    EXPECT_THAT(ipp(true, "Get-Printer-Attributes"), HasSubstr("status-code = successful-ok"));
}

// No avahi daemon answers in the server's namespace: "Add Printer" and `devices` say so
// and go on, where PAPPL would stop the program in avahi's assertion.
TEST_F(PrinterAppAccess, DeviceBrowsingWithoutDnssdDaemonSaysSoAndGoesOn) {
    EXPECT_EQ(pageStatus(false, "/addprinter"), "200");
    std::string output;
    EXPECT_EQ(server_->run({"devices"}, &output), 0) << output;
    EXPECT_THAT(output, HasSubstr("No DNS-SD daemon answers"));
    EXPECT_EQ(pageStatus(false, "/"), "200") << server_->logTail();
}

// cash-drawer-pulse=before-job opens the drawer (ESC p) for a job from this computer,
// not for one from another computer, which prints without it, unless its address is
// one drawer-pulse-from names.
TEST_F(PrinterAppAccess, DrawerOpensOnlyForJobsFromThisComputer) {
    const std::string jpeg = folder_ + "/ramp.jpg";
    writeFile(jpeg, rampJpeg(100, 50));
    // The file device names each output after its job.
    auto print = [&](const std::string &name) {
        return " ATTR name job-name " + name +
               "\n ATTR mimeMediaType document-format image/jpeg\n GROUP job-attributes-tag\n"
               " ATTR keyword cash-drawer-pulse before-job\n FILE " +
               jpeg + "\n";
    };
    auto printedFiles = [&] {
        std::vector<std::string> files;
        for (const auto &entry : fs::directory_iterator(folder_ + "/out")) files.push_back(entry.path());
        return files;
    };
    auto waitForFiles = [&](std::size_t count) {
        for (int i = 0; i < 300 && printedFiles().size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return printedFiles();
    };
    ASSERT_THAT(ipp(true, "Print-Job", print("remote")), HasSubstr("status-code = successful-ok"));
    const std::vector<std::string> remote = waitForFiles(1);
    ASSERT_EQ(remote.size(), 1u) << server_->logTail();
    const std::string remoteBytes = readAll(remote[0]);
    EXPECT_THAT(remoteBytes, Not(HasSubstr("\x1bp")));
    EXPECT_GT(remoteBytes.size(), 100u);
    EXPECT_THAT(readAll(folder_ + "/app/app.log"), HasSubstr("The cash drawer stays closed"));

    ASSERT_THAT(ipp(false, "Print-Job", print("local")), HasSubstr("status-code = successful-ok"));
    std::vector<std::string> both = waitForFiles(2);
    ASSERT_EQ(both.size(), 2u) << server_->logTail();
    const std::string local = both[0] == remote[0] ? both[1] : both[0];
    EXPECT_THAT(readAll(local), HasSubstr("\x1bp"));

    // The other computer's address allowed: its job opens the drawer too.
    ServerSetup setup;
    setup.prefix = pair_->onServer();
    setup.everyAddress = true;
    setup.options = {"test-file-devices=on", std::string("drawer-pulse-from=") + NetworkPair::kClientAddress};
    fs::remove_all(folder_ + "/out");
    fs::create_directories(folder_ + "/out");
    start(setup);
    ASSERT_THAT(ipp(true, "Print-Job", print("allowed")), HasSubstr("status-code = successful-ok"));
    const std::vector<std::string> allowed = waitForFiles(1);
    ASSERT_EQ(allowed.size(), 1u) << server_->logTail();
    EXPECT_THAT(readAll(allowed[0]), HasSubstr("\x1bp"));
}

// The state file on a disk that fills up: the save fails, the old file stays whole with
// the printer it had, and the failure is in the log.
TEST_F(PrinterAppAccess, StateFileStaysWholeWhenTheDiskIsFull) {
    const std::string small = folder_ + "/small";
    fs::create_directories(small);
    ServerSetup setup;
    setup.prefix = pair_->onServer();
    setup.options = {"test-file-devices=on", "state-file=" + small + "/state"};
    setup.beforeStart = "mount -t tmpfs -o size=64k tmpfs " + quoted(small);
    start(setup);
    // PAPPL saves its state when its loop next wakes after the change: a request wakes it.
    const auto waitFor = [&](const std::function<bool()> &done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            server_->run({"status"});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    std::string state;
    waitFor([&] {
        return server_->inServerMounts("cat " + quoted(small + "/state"), &state) == 0 &&
               state.find("name=\"receipts\"") != std::string::npos;
    });
    ASSERT_THAT(state, HasSubstr("name=\"receipts\"")) << server_->logTail();
    server_->inServerMounts("dd if=/dev/zero of=" + quoted(small + "/filler") + " bs=4k");
    std::string output;
    server_->run({"add", "-d", "second", "-m", "mtx-r410_80mm", "-v", "socket://127.0.0.1:9"}, &output);
    waitFor([&] { return readAll(folder_ + "/app/app.log").find("Cannot save the state file") != std::string::npos; });
    std::string after;
    ASSERT_EQ(server_->inServerMounts("cat " + quoted(small + "/state"), &after), 0);
    EXPECT_EQ(after, state);
    std::string leftovers;
    server_->inServerMounts("ls " + quoted(small), &leftovers);
    EXPECT_EQ(leftovers, "filler\nstate\n");
    EXPECT_THAT(readAll(folder_ + "/app/app.log"), HasSubstr("Cannot save the state file"));
}

}  // namespace
}  // namespace mtxapp::test

namespace mtxapp::test {
namespace {

// A user's own server spools in /tmp/mtx-r410-printer-app-UID: a folder of that name
// that another user made first (and may read and change) is left alone, and the server
// spools in a new private folder of its own.
TEST(PrinterAppUserMode, SpoolFolderMadeByAnotherUserIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "runuser needs root";
    const std::string home = "/tmp/printer-app-nobody";
    const std::string planted = "/tmp/mtx-r410-printer-app-65534";
    fs::remove_all(home);
    fs::remove_all(planted);
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    // The sanitizer build's list of PAPPL's own leaks, where the other account can read it.
    fs::copy_file(MTX_LSAN_SUPPRESSIONS, home + "/leaks.supp");
    const int port = ostrel::test::freeLoopbackPort();
    const std::string app = std::string("runuser -u nobody -- env -u TMPDIR HOME=") + home + " LSAN_OPTIONS=suppressions=" +
                            home + "/leaks.supp " + MTX_PRINTER_APP;
    std::string pid;
    ASSERT_EQ(runCommand(app + " server -o server-port=" + std::to_string(port) +
                             " -o listen-hostname=127.0.0.1 -o tls=off -o log-file=" + home + "/log 2>" + home +
                             "/err >/dev/null & echo $!",
                         &pid),
              0);
    for (int i = 0; i < 200 && !ostrel::test::loopbackAccepts(port); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string output;
    EXPECT_EQ(runCommand(app + " add -d receipts -m mtx-r410_80mm -v socket://127.0.0.1:9", &output), 0) << output;
    const std::string jpeg = home + "/ramp.jpg";
    writeFile(jpeg, rampJpeg(100, 50));
    EXPECT_EQ(runCommand(app + " submit -d receipts " + jpeg, &output), 0) << output;
    runCommand("kill " + pid);
    const std::string said = readAll(home + "/err");
    EXPECT_THAT(said, HasSubstr(planted + " is not this user's private folder; spooling in " + planted + "-"));
    EXPECT_TRUE(fs::is_empty(planted));
    int own = 0;
    for (const auto &entry : fs::directory_iterator("/tmp")) {
        struct stat info {};
        const std::string name = entry.path().string();
        if (name.rfind(planted + "-", 0) != 0 || ::lstat(name.c_str(), &info) != 0) continue;
        EXPECT_EQ(info.st_uid, 65534u) << name;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << name;
        ++own;
    }
    EXPECT_EQ(own, 1);
}

// The log on standard error (log-file=-, as the package's unit runs it) grows past
// PAPPL's 1 MiB rotation size: the server goes on answering, where PAPPL's rotation
// would take the log's lock a second time and hang every thread that logs.
TEST(PrinterAppLog, StandardErrorLogPastOneMebibyteDoesNotHang) {
    if (::geteuid() != 0) GTEST_SKIP() << "the server needs a mount namespace of its own";
    const std::string folder = (fs::path(testing::TempDir()) / "printer-app-log").lexically_normal().string();
    fs::remove_all(folder);
    fs::create_directories(folder);
    ServerSetup setup;
    setup.options = {"log-file=-"};
    setup.standardError = folder + "/stderr.log";
    AppServer server(folder + "/app", setup);
    ASSERT_EQ(server.failure(), "");
    std::string output;
    ASSERT_EQ(server.run({"add", "-d", kPrinter, "-m", "mtx-r410_80mm", "-v", "socket://127.0.0.1:9"}, &output), 0)
        << output;
    for (int round = 0; round < 200 && fs::file_size(setup.standardError) < 1200 * 1024; ++round) {
        std::string report;
        const int status = runCommand("timeout 60 ipptool " + quoted(server.printerUri(kPrinter)) +
                                          " /usr/share/cups/ipptool/get-printer-attributes.test",
                                      &report);
        ASSERT_EQ(status, 0) << report.substr(0, 2000) << server.logTail();
    }
    EXPECT_GT(fs::file_size(setup.standardError), 1024u * 1024u);
    EXPECT_EQ(runCommand("timeout 20 ipptool -t " + quoted(server.printerUri(kPrinter)) +
                             " /usr/share/cups/ipptool/get-printer-attributes.test",
                         &output),
              0)
        << output;
}

}  // namespace
}  // namespace mtxapp::test
