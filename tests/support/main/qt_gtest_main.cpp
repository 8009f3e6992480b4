// The main() of the desktop tools' test programs: a private /tmp, then an application
// on the offscreen platform (unless the caller chose another), then the tests.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "private_tmp.h"

int main(int argc, char **argv) {
    if (!ostrel::test::enterPrivateTmp()) {
        std::perror("cannot give the test a private /tmp (needs root or user namespaces)");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Without a runtime folder (root in a shell that no login made, CI) Qt warns at every
    // start, each test discovery of ctest -N included: the test gets one of its own,
    // private (mkdtemp makes it 0700) as Qt wants it.
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime == nullptr || *runtime == '\0') {
        char folder[] = "/tmp/runtime-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::perror("cannot make the test's runtime folder in /tmp");
            return 1;
        }
        setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
