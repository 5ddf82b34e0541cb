// main() for tests that need a QApplication: offscreen unless told otherwise.

#include <QApplication>
#include <cstdio>
#include <string>
#include <gtest/gtest.h>

#ifdef OWN_NETWORK_NAMESPACE
#include "tests/support/private_lan.h"
#endif

int main(int argc, char** argv)
{
#ifdef OWN_NETWORK_NAMESPACE
    // Before any thread starts: the namespace is the calling thread's.
    const bool listing = argc > 1 && std::string(argv[1]).rfind("--gtest_list", 0) == 0;
    std::string error;
    if (!listing && !PrivateLan::EnterOwnNamespace(&error)) {
        std::fprintf(stderr, "cannot make a private network namespace: %s\n", error.c_str());
        return 1;
    }
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName("tessard");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
