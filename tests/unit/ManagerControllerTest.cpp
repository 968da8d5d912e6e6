#include "app/ManagerController.h"
#include "services/DataDirectory.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (ManagerController, BuildsItsServicesAndLoadsDismissedNotices)
{
    const auto file = dock::getDataDirectory().getChildFile (dock::dataNames::dismissedNotices);
    ASSERT_TRUE (file.replaceWithText (R"({"dismissed": ["spring-sale", "", "spring-sale", "v2-launch"]})"));

    {
        ManagerController controller;
        EXPECT_EQ (controller.dismissedNotices.file, file);
        EXPECT_EQ (controller.dismissedNotices.ids, juce::StringArray ({ "spring-sale", "v2-launch" }));
        EXPECT_FALSE (controller.installer.isThreadRunning());
        EXPECT_EQ (controller.installer.getThreadName(), "vanto-installer");
        EXPECT_EQ (controller.installer.getState().stage, dock::Installer::idle);
        EXPECT_FALSE (controller.selfUpdater.isTimerRunning());
        EXPECT_FALSE (controller.selfUpdater.isBusy());
        EXPECT_FALSE (controller.selfUpdater.isReady());
        ASSERT_NE (controller.uninstallPool, nullptr);
        EXPECT_EQ (controller.uninstallPool->getNumThreads(), 1);
    }

    EXPECT_TRUE (file.deleteFile());
}

TEST (ManagerController, TearDownWithIdleServicesIsImmediate)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        ManagerController controller;
    }
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
}
