// The configurator as a user starts it: the program itself on the offscreen platform,
// against a printer on loopback. A start writes nothing on standard error.
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "fake_printer.h"

namespace configurator::test {
namespace {

TEST(ConfiguratorProgram, StartsWithNothingOnStandardError) {
    ostrel::test::FakePrinter printer;
    QProcess olvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A desktop session gives every program a runtime folder of its user; without one Qt
    // says so on standard error, which would be the test's fault, not the program's.
    char runtime[] = "/tmp/olvane-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromLocal8Bit(runtime));
    olvane.setProcessEnvironment(environment);
    olvane.start(QStringLiteral(OLVANE), {QStringLiteral("--printer"), QString::fromStdString("net:" + printer.address())});
    ASSERT_TRUE(olvane.waitForStarted());

    // The monitor's first tick looks for the printer and opens it: by then the windows
    // have been built and shown and the program waits in its event loop.
    EXPECT_TRUE(printer.waitForConnections(2, std::chrono::seconds(20)));
    olvane.terminate();
    ASSERT_TRUE(olvane.waitForFinished());

    EXPECT_EQ(olvane.readAllStandardError().toStdString(), "");
}

}  // namespace
}  // namespace configurator::test
