// The probe for the file manager's menu module: what counts as enabled, that it starts enabled
// until a check says otherwise, and that the newest check decides when checks overlap.
#include "app/extension_probe.h"

#include "support/qt_application.h"
#include "support/temp_folder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quarrix {

// The module folders are lists of paths only. Neither exists at the first check, so the file
// manager is found without its module and the answer is false.
TEST(ExtensionProbe, EnabledWhenTheModuleIsInstalledOrThereIsNoFileManager) {
    testing::TempFolder folder;
    const auto program = folder.file("bin/nautilus", "#!/bin/sh\n");
    // Sets the owner's execute bit, so the script can count as a program and not just a file.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const QString first = QString::fromStdString((folder / "lib-a").string());
    const QString second = QString::fromStdString((folder / "lib-b").string());
    const ExtensionProbe::Places places{QString::fromStdString(program.string()), {first, second}};

    EXPECT_FALSE(ExtensionProbe::checkEnabled(places)) << "Nautilus without the module";
    // The module goes into the second folder while lib-a is never created, so a search that
    // stopped at the first place would fail here.
    folder.file("lib-b/" + ExtensionProbe::moduleName.toStdString(), "ELF");
    EXPECT_TRUE(ExtensionProbe::checkEnabled(places));
    EXPECT_TRUE(ExtensionProbe::checkEnabled({QString::fromStdString((folder / "bin/missing").string()), {}}))
        << "no file manager: nothing to invite the user to";
    EXPECT_TRUE(ExtensionProbe::checkEnabled({"no-such-file-manager-on-path", {}}));
}

TEST(ExtensionProbe, StartsEnabledAndTheNewestCheckDecides) {
    testing::ensureApplication();
    std::atomic<bool> answer = true, slow = false, slowEntered = false;
    // A slow check answers off; quick ones answer `answer`.
    ExtensionProbe probe([&] {
        // The exchange clears the flag as it reads it, so one check is slow and the next answers
        // at once.
        if (slow.exchange(false)) {
            slowEntered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return false;
        }
        return answer.load();
    });
    EXPECT_TRUE(probe.isEnabled()) << "before any check has finished";
    QSignalSpy changes(&probe, &ExtensionProbe::isEnabledChanged);
    testing::settle(100);

    slow = true;
    probe.refresh();
    // Waits until the slow check has taken the flag. Otherwise the second refresh could take it
    // and become the slow one.
    ASSERT_TRUE(testing::pumpUntil([&] { return slowEntered.load(); }));
    probe.refresh();
    // 500 ms outlasts the 300 ms sleep, so the old false has had time to arrive.
    testing::settle(500);
    EXPECT_TRUE(probe.isEnabled()) << "the slow, older answer is dropped";
    EXPECT_EQ(changes.size(), 0) << "observers hear only real changes";

    answer = false;
    probe.refresh();
    ASSERT_TRUE(testing::pumpUntil([&] { return changes.size() == 1; }));
    EXPECT_FALSE(probe.isEnabled());
    EXPECT_EQ(ExtensionProbe::invitationTitle(), "Turn on the file manager's menu");
}

}  // namespace quarrix
