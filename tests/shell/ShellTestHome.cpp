#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

// Every run here starts login shells: give them an empty home, so that no one's shell profile slows
// them down or changes what they print.
class ShellTestHome final : public ::testing::Environment
{
public:
    void SetUp() override { m_home = std::make_unique<TempHome>(); }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<TempHome> m_home;
};

[[maybe_unused]] ::testing::Environment* const shellTestHome
    = ::testing::AddGlobalTestEnvironment(new ShellTestHome);

} // namespace

} // namespace lumarel
