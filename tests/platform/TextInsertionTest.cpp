#include "platform/TextInsertion.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace lumarel {
namespace {

// libatspi ends the whole process when it is used without a bus, and remembers a failed start for the
// rest of the process: each case runs in a fresh copy of this program.
struct UnreachableBusCase
{
    const char* name;
    const char* accessibilityBus; // what AT_SPI_BUS_ADDRESS says
    const char* sessionBus; // what DBUS_SESSION_BUS_ADDRESS says
};

const UnreachableBusCase unreachableBusCases[] = {
    {"AccessibilityBusSocketIsGone", "unix:path=/nonexistent/lumarel-test/at-spi-bus", nullptr},
    {"NoSessionBusToAskForIt", nullptr, "unix:path=/nonexistent/lumarel-test/session-bus"},
};

class TextInsertionWithoutBusTest : public ::testing::TestWithParam<UnreachableBusCase>
{ };

TEST_P(TextInsertionWithoutBusTest, FallsBackWithoutEndingTheProgram)
{
    const UnreachableBusCase& c = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qunsetenv("DISPLAY"); // libatspi would otherwise read the bus from the X root window
            if (c.accessibilityBus)
                qputenv("AT_SPI_BUS_ADDRESS", c.accessibilityBus);
            else
                qunsetenv("AT_SPI_BUS_ADDRESS");
            if (c.sessionBus)
                qputenv("DBUS_SESSION_BUS_ADDRESS", c.sessionBus);
            const auto insertion = TextInsertion::createSystem();
            // The second click must not find a half-started library either.
            const bool first = insertion->insertTextViaAccessibility(QStringLiteral("clipping"));
            const bool second = insertion->insertTextViaAccessibility(QStringLiteral("clipping"));
            std::fprintf(stderr, "inserted: %d %d\n", int(first), int(second));
            std::_Exit(!first && !second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TextInsertionWithoutBusTest, ::testing::ValuesIn(unreachableBusCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lumarel
