/*
 * Checks which folders are searched for a model, in which order, and what counts as a find. The
 * search is steered through environment variables, so each test sets its variables before it asks
 * for the folders. One test covers the override variable, the other the XDG data folders that
 * apply when the override is unset.
 */
#include "platform/vision/model_location.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/synthetic_subject.h"
#include "support/temp_folder.h"

namespace quarrix::vision {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

TEST(ModelLocation, OverrideIsTheOnlyFolderSearched) {
    TempFolder folder;
    ScopedEnvironment only(modelFolderVariable, folder.path().string());
    EXPECT_EQ(modelFolders(), std::vector<std::filesystem::path>{folder.path()});
    EXPECT_FALSE(findModel("model.onnx"));
    folder.file("model.onnx", "x");
    EXPECT_EQ(findModel("model.onnx"), folder / "model.onnx");
    folder.folder("folder.onnx");
    EXPECT_FALSE(findModel("folder.onnx")) << "a folder is not a model file";
}

TEST(ModelLocation, UserDataComesBeforeSystemDataAndEachFolderOnce) {
    ::unsetenv(modelFolderVariable);
    TempFolder home;
    ScopedEnvironment data("XDG_DATA_HOME", (home / "data").string());
    // The middle entry is relative and has to be dropped, which the is_absolute check at the end
    // proves.
    ScopedEnvironment dirs("XDG_DATA_DIRS", "/usr/share:relative/ignored:/opt/share");
    const auto folders = modelFolders();

    // Gives the folder's index, or folders.size() when it is missing. A missing folder would
    // therefore compare as last, so all four are asserted below end before their order is
    // compared.
    auto position = [&](const std::filesystem::path& folder) {
        return std::find(folders.begin(), folders.end(), folder) - folders.begin();
    };
    const auto user = position(home / "data" / "quarrix" / "models");
    const auto opt = position("/opt/share/quarrix/models");
    const auto local = position("/usr/local/share/quarrix/models");
    const auto system = position("/usr/share/quarrix/models");
    const auto end = static_cast<std::ptrdiff_t>(folders.size());
    ASSERT_LT(user, end);
    ASSERT_LT(opt, end);
    ASSERT_LT(local, end);
    ASSERT_LT(system, end);
    EXPECT_LT(user, system);
    EXPECT_LT(system, opt) << "XDG_DATA_DIRS order is kept";
    EXPECT_EQ(std::count(folders.begin(), folders.end(), std::filesystem::path("/usr/share/quarrix/models")), 1);
    EXPECT_TRUE(std::all_of(folders.begin(), folders.end(), [](const auto& f) { return f.is_absolute(); }));
}

}  // namespace
}  // namespace quarrix::vision
