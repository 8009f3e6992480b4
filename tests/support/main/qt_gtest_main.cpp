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
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
