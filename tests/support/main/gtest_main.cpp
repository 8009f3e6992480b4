// The main() of every test program: a private /tmp first, then the tests.
#include <cstdio>

#include <gtest/gtest.h>

#include "private_tmp.h"

int main(int argc, char **argv) {
    if (!ostrel::test::enterPrivateTmp()) {
        std::perror("cannot give the test a private /tmp (needs root or user namespaces)");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
