// The uninstall entry and the pending deletions on a real SQLite store: the five values,
// removals with and without pending deletions, key search, unique pending names, damaged
// and locked stores, and a writer killed in the middle of its writes.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "linux/sqlite_registry.h"
#include "uninstall_registry.h"

namespace installer {
namespace {

// Runs UninstallRegistration against a SQLite file in a scratch folder and checks the outcome from
// outside, through separate read transactions on the same store. Problems surface in two ways that
// the tests keep apart: installing and recording a pending deletion throw InstallError, while
// removals add a line to RunState's report and return. Each fixture test starts with the folder
// deleted, so the first write has to create the store. The last test forks a writer and kills it,
// then judges only what was left on disk.
const std::string kPackage = "Driver MTXR V2.10";

class UninstallEntry : public ::testing::Test {
protected:
    // The members are built before this runs, so the registry object already exists when its
    // folder is wiped. The path is the same for each test of the fixture, so these tests must not
    // run at the same time.
    void SetUp() override {
        std::filesystem::remove_all(folder);
        state.PACOTE = kPackage;
    }

    // The values of a package key, name to data, read straight from the store.
    std::map<std::string, std::string> values(const std::string &key) {
        std::map<std::string, std::string> found;
        registry.transact(Registry::Access::Read, [&](RegistryKeys &keys) {
            const std::string path = std::string(kUninstallKey) + "\\" + key;
            // The dereference relies on the names and their data being read in one transaction: a
            // name just listed still has its value.
            for (const std::string &name : keys.valueNames(path)) found[name] = *keys.readValue(path, name);
            return true;
        });
        // The result of transact is ignored, so a store that cannot be read gives an empty map,
        // just like a key without values.
        return found;
    }
    // False means either that the key is absent or that the read failed, since the flag then keeps
    // its starting value.
    bool keyExists(const std::string &key) {
        bool exists = false;
        registry.transact(Registry::Access::Read, [&](RegistryKeys &keys) {
            exists = keys.openKey(std::string(kUninstallKey) + "\\" + key, false);
            return true;
        });
        return exists;
    }

    // The order of these members matters: the folder is part of the registry's path, and the entry
    // is built from the registry and the state.
    std::string folder = "/tmp/registry-test";
    SqliteRegistry registry{folder + "/registry.sqlite", 200};
    RunState state;
    UninstallRegistration entry{registry, state};
};

TEST_F(UninstallEntry, InstallWritesExactlyTheFiveValues) {
    entry.Uninstall_KeyInstall(kPackage, "C:\\Base\\Driver", "install.exe");
    // Comparing the whole map makes an extra value fail as surely as a missing one. The expected
    // version is the end of the package name without its V, and each path carries its own quotes
    // inside the data.
    EXPECT_EQ(values(kPackage), (std::map<std::string, std::string>{
                                    {"DisplayName", "Driver MTXR V2.10"},
                                    {"DisplayVersion", "2.10"},
                                    {"InstallLocation", "\"C:\\Base\\Driver\""},
                                    {"Publisher", "Vorn Diveroroze"},
                                    {"UninstallString", "\"C:\\Base\\Driver\\install.exe\" \"C:\\Base\\Driver\""},
                                }));
}

TEST_F(UninstallEntry, RemovalWithoutPendingDeletionsLeavesNoKey) {
    entry.Uninstall_KeyInstall(kPackage, "/opt/driver", "install.exe");
    entry.Uninstall_KeyRemove(kPackage);
    EXPECT_FALSE(keyExists(kPackage));
    EXPECT_TRUE(state.report.empty());
}

TEST_F(UninstallEntry, RemovalWithPendingDeletionsLeavesARemnant) {
    entry.Uninstall_KeyInstall(kPackage, "/opt/driver", "install.exe");
    entry.RegPendingOperation(kPackage, "/opt/driver/in-use.so");
    entry.RegPendingOperation(kPackage, "/opt/driver/");
    EXPECT_TRUE(state.HASPENDING);

    std::vector<std::string> pending;
    // The list is filled even though the answer is false: the five install values still stand
    // beside the two pending ones. The answer turns true below, once only pending values remain.
    EXPECT_FALSE(entry.ListPendingOperation(kPackage, pending));  // still an installed package
    ASSERT_EQ(pending.size(), 2u);

    entry.Uninstall_KeyRemove(kPackage);
    const auto remnant = values(kPackage);
    ASSERT_EQ(remnant.size(), 2u);
    // A set, because the test does not fix which pending name holds which path.
    std::set<std::string> paths;
    for (const auto &[name, data] : remnant) {
        // The pattern admits Pending0 to Pending9999 without leading zeros, so Pending07 would
        // fail. Pending99999, asked for below, lies outside it and cannot match a recorded name.
        EXPECT_TRUE(std::regex_match(name, std::regex("Pending(0|[1-9][0-9]{0,3})"))) << name;
        paths.insert(data);
    }
    EXPECT_EQ(paths, (std::set<std::string>{"/opt/driver/in-use.so", "/opt/driver/"}));
    EXPECT_TRUE(entry.ListPendingOperation(kPackage, pending));
    EXPECT_EQ(entry.ReadPendingOperation(kPackage, pending.front()), remnant.at(pending.front()));
    EXPECT_EQ(entry.ReadPendingOperation(kPackage, "Pending99999"), "");
}

TEST_F(UninstallEntry, PendingNamesStayUniqueOverManyRecords) {
    // The names come from a range of 10,000, where 300 blind draws would give about 300 * 299 / 2
    // / 10,000 = 4.5 clashing pairs. A reused name would overwrite an earlier record and leave
    // fewer than 300.
    for (int i = 0; i < 300; ++i) entry.RegPendingOperation(kPackage, "/f" + std::to_string(i));
    std::vector<std::string> pending;
    entry.ListPendingOperation(kPackage, pending);
    EXPECT_EQ(std::set<std::string>(pending.begin(), pending.end()).size(), 300u);
}

TEST_F(UninstallEntry, KeySearchIgnoresCaseAndMatchesBySubstring) {
    EXPECT_EQ(entry.Uninstall_KeyExists("Driver MTXR"), "");  // no store yet
    state.PACOTE = "DRIVER MTXR V1.00";
    entry.Uninstall_KeyInstall("DRIVER MTXR V1.00", "/opt/old", "install.exe");
    EXPECT_EQ(entry.Uninstall_KeyExists("Driver MTXR"), "DRIVER MTXR V1.00");
    // The fragment starts in the middle of the name and differs in case; the answer is the key as
    // stored, not the text searched for.
    EXPECT_EQ(entry.Uninstall_KeyExists("mtxr v1"), "DRIVER MTXR V1.00");
    EXPECT_EQ(entry.Uninstall_KeyExists(""), "");
    EXPECT_EQ(entry.Uninstall_KeyExists("Other"), "");
}

TEST_F(UninstallEntry, RemovalProblemsBecomeReportLines) {
    entry.Uninstall_KeyRemove("Missing V1");
    entry.Uninstall_ValueNameRemove(kPackage, "Pending7");
    // The report keeps the order of the calls. A failed key removal names the package, a failed
    // value removal names the value.
    EXPECT_EQ(state.report, (std::vector<std::string>{"Erro abrindo registro Missing V1", "Erro removendo registro Pending7"}));
}

TEST_F(UninstallEntry, DamagedOrLockedStoreGivesTheFailureTexts) {
    std::filesystem::create_directories(folder);
    // The file lacks the header SQLite expects at the start of a database, so opening the store
    // fails on its content rather than on its path.
    std::ofstream(folder + "/registry.sqlite", std::ios::binary) << std::string(4096, '\x5a');
    EXPECT_THROW(
        {
            try {
                entry.Uninstall_KeyInstall(kPackage, "/opt/driver", "install.exe");
            } catch (const InstallError &error) {
                EXPECT_STREQ(error.what(), "Erro criando registro Driver MTXR V2.10");
                // Rethrown so that EXPECT_THROW still sees the exception and checks its type after
                // the text was compared.
                throw;
            }
        },
        InstallError);
    EXPECT_EQ(entry.Uninstall_KeyExists("Driver"), "");
    EXPECT_THROW(entry.RegPendingOperation(kPackage, "/x"), InstallError);

    // A store another installer holds is waited for, then given up.
    std::filesystem::remove(folder + "/registry.sqlite");
    entry.Uninstall_KeyInstall(kPackage, "/opt/driver", "install.exe");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/registry.sqlite").c_str(), &other), SQLITE_OK);
    // SQLite's locks hold between connections of one process too, so a second connection is enough
    // to play the other installer.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(entry.RegPendingOperation(kPackage, "/y"), InstallError);
    entry.Uninstall_KeyRemove(kPackage);
    EXPECT_EQ(state.report, std::vector<std::string>{"Erro abrindo registro Driver MTXR V2.10"});
    // The lock has to go before the values are read, because values() hides a failed read. Five
    // values then show that neither the refused record nor the refused removal changed the key.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(values(kPackage).size(), 5u);
}

TEST(UninstallEntryStore, UnwritableStoreGivesTheFailureTexts) {
    // Files cannot be created under /proc, not even by root, so this fails under any account.
    SqliteRegistry registry("/proc/self/registry.sqlite", 200);
    RunState state;
    state.PACOTE = kPackage;
    UninstallRegistration entry(registry, state);
    EXPECT_THROW(entry.Uninstall_KeyInstall(kPackage, "/opt/driver", "install.exe"), InstallError);
    EXPECT_THROW(entry.RegPendingOperation(kPackage, "/opt/driver/x"), InstallError);
    EXPECT_EQ(entry.Uninstall_KeyExists("Driver"), "");
    // The marker shows that a failed read leaves the caller's list alone. The answer is still
    // true, so true does not by itself mean that the list was filled.
    std::vector<std::string> pending = {"untouched"};
    EXPECT_TRUE(entry.ListPendingOperation(kPackage, pending));
    EXPECT_EQ(pending, std::vector<std::string>{"untouched"});
}

// A writer killed at any moment leaves each key whole or absent.
TEST_F(UninstallEntry, KilledWriterLeavesWholeKeysOnly) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // The writer says when its first key is in, so that a loaded machine still kills it
        // in the middle of its writes rather than before the first.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            // The child opens a store of its own, since a SQLite connection must not be carried
            // across a fork.
            SqliteRegistry store(folder + "/registry.sqlite");
            RunState childState;
            childState.PACOTE = kPackage;
            UninstallRegistration writer(store, childState);
            for (int i = 0;; ++i) {
                // Round and counter make each name new, so a kill can only interrupt the creation
                // of a key, not the rewriting of an older one.
                writer.Uninstall_KeyInstall("Pkg" + std::to_string(round) + "-" + std::to_string(i), "/opt/p", "install.exe");
                if (i == 0 && write(started[1], "k", 1) != 1) _exit(1);
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // return 0 instead of blocking for good.
        close(started[1]);
        char first = 0;
        EXPECT_EQ(read(started[0], &first, 1), 1);
        close(started[0]);
        // The waits are 10, 30, 50, 70 and 90 ms, so the kills fall at different points of the
        // writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + 20 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Reaping the child makes sure it is gone, and its file locks with it, before the next
        // writer starts.
        waitpid(child, &status, 0);
    }
    std::size_t keys = 0;
    ASSERT_TRUE(registry.transact(Registry::Access::Read, [&](RegistryKeys &store) {
        for (const std::string &key : store.subkeyNames(kUninstallKey)) {
            ++keys;
            EXPECT_EQ(store.valueNames(std::string(kUninstallKey) + "\\" + key).size(), 5u) << key;
        }
        return true;
    }));
    // Without this an empty store would pass, as the loop above would have checked nothing.
    EXPECT_GT(keys, 0u);
}

}  // namespace
}  // namespace installer
