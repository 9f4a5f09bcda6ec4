/*
 * Checks where createLogger gets its result: from the installed factory, from a logger registered
 * with spdlog under that name, or newly made. The factory and the registry are global to the
 * process, so the fixture resets both after each test.
 */
#include <OxUtils/Logger.h>

#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

using OxUtils::createLogger;

class LoggerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The factory test installs a lambda that refers to its local variables, so it must not
        // outlive that test.
        OxUtils::loggerFactory = nullptr;
        spdlog::drop("registered_for_test");
    }
};

TEST_F(LoggerTest, UnregisteredNameGivesSeparateLoggersWithTheirOwnLevels)
{
    auto first = createLogger("texture", spdlog::level::debug);
    auto second = createLogger("texture", spdlog::level::warn);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->name(), "texture");
    EXPECT_EQ(first->level(), spdlog::level::debug);
    EXPECT_EQ(second->level(), spdlog::level::warn);
    EXPECT_EQ(spdlog::get("texture"), nullptr);
    // The debugger sink and the console sink, each its own.
    ASSERT_EQ(first->sinks().size(), 2u);
    EXPECT_NE(first->sinks()[1], second->sinks()[1]);
}

TEST_F(LoggerTest, RegisteredLoggerIsReturnedWithItsLevelUntouched)
{
    // In spdlog's numbering 2 is info and 5 is critical, so the level check below shows that the
    // second request did not change the logger.
    auto registered = createLogger("registered_for_test", 2);
    spdlog::register_logger(registered);
    auto again = createLogger("registered_for_test", 5);
    EXPECT_EQ(again, registered);
    EXPECT_EQ(again->level(), spdlog::level::info);
}

TEST_F(LoggerTest, FactoryResultIsReturnedAndRegistryIsLeftAlone)
{
    auto made = std::make_shared<spdlog::logger>("from factory");
    std::string askedName;
    int askedLevel = -1;
    OxUtils::loggerFactory = [&](const std::string& name, int level) {
        askedName = name;
        askedLevel = level;
        return made;
    };
    auto registered = createLogger("registered_for_test", 2);
    EXPECT_EQ(registered, made);
    EXPECT_EQ(askedName, "registered_for_test");
    EXPECT_EQ(askedLevel, 2);
    // The name is looked up to show that a factory's logger is not registered, under either the
    // requested name or its own.
    EXPECT_EQ(spdlog::get("registered_for_test"), nullptr);
    EXPECT_EQ(spdlog::get("from factory"), nullptr);
}

TEST_F(LoggerTest, OutOfRangeLevelIsClamped)
{
    // spdlog's levels run from trace (0) to off (6), so 42 becomes off and -3 becomes trace.
    EXPECT_EQ(createLogger("clamped", 42)->level(), spdlog::level::off);
    EXPECT_EQ(createLogger("clamped", -3)->level(), spdlog::level::trace);
}
