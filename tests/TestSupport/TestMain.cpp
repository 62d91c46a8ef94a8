// Every test process runs with a temporary HOME and XDG folders, so no test
// can touch the real home folder.
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tavrel::test::TempDir root;
    tavrel::test::isolateEnvironment(root);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
