// Cupom.txt's check on Windows: only a regular file is sent, by its own path; a folder, a
// device or a missing file of that name counts as no file.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "regular_file.h"

namespace configurator::test {
namespace {

std::string temporaryFolder() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof path, path);
    return std::string(path, length);
}

TEST(CupomFile, ARegularFileIsSentByItsPath) {
    const std::string path = temporaryFolder() + "Cupom.txt";
    std::ofstream(path) << "Obrigado!\r\n";
    {
        const RegularFile receipt(path);
        EXPECT_TRUE(receipt.isOpen());
        EXPECT_EQ(receipt.openPath(), path);
    }
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "the check keeps no handle after it ends";
}

TEST(CupomFile, AnythingElseIsNoFile) {
    const std::string folder = temporaryFolder() + "Cupom-folder.txt";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const std::string &path : {folder, temporaryFolder() + "missing-Cupom.txt", std::string("NUL")}) {
        EXPECT_FALSE(RegularFile(path).isOpen()) << path;
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace configurator::test
