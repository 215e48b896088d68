// The Word 97 files of one Markdown job: converted in one LibreOffice run, a damaged one failing
// alone, and a stop that ends the run leaving no process and no file behind.
#include "engine/processor.h"

#include "platform/process/child_process.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

namespace quarrix {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnvironment;
using testing::TempFolder;

// A flat OpenDocument text with a heading and a paragraph naming it.
std::string flatOdt(const std::string& name) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:h text:outline-level="1">Notes on )" + name + R"(</text:h>
  <text:p>The )" + name + R"( paragraph.</text:p>
 </office:text></office:body>
</office:document>)";
}

// The command lines of the running processes that mention `text`.
std::vector<std::string> processesMentioning(const std::string& text) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stream(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
}

template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class Word97Job : public ::testing::Test {
protected:
    void SetUp() override {
        const auto office = process::findProgram("soffice");
        if (!office) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        // Every start of LibreOffice goes through this stand-in, which counts it.
        const auto counter = m_folder.file("bin/soffice", "#!/bin/sh\necho started \"$*\" >> '" + (m_folder / "starts").string() +
                                                              "'\nexec '" + office->string() + "' \"$@\"\n");
        std::filesystem::permissions(counter, std::filesystem::perms::owner_all);
        m_path.emplace("PATH", m_folder.folder("bin").string() + ":" + std::getenv("PATH"));
        // The private folders (profiles, converted files) all land here, to be checked.
        m_temporary.emplace("TMPDIR", m_folder.folder("tmp").string());
    }

    // Word 97 files made by LibreOffice from generated text, in one run of its own.
    std::vector<std::filesystem::path> makeWord97(const std::vector<std::string>& names) const {
        std::vector<std::string> command = {process::findProgram("soffice")->string(),
                                            "-env:UserInstallation=file://" + m_folder.folder("maker").string(),
                                            "--headless", "--norestore", "--convert-to", "doc:MS Word 97", "--outdir",
                                            m_folder.folder("documents").string()};
        std::vector<std::filesystem::path> documents;
        for (const auto& name : names) {
            command.push_back(m_folder.file("sources/" + name + ".fodt", flatOdt(name)).string());
            documents.push_back(m_folder / "documents" / (name + ".doc"));
        }
        process::RunOptions options;
        options.timeLimit = 300s;
        EXPECT_EQ(process::run(command, options).outcome, process::Outcome::Exited);
        std::filesystem::remove(m_folder / "starts");
        return documents;
    }

    int starts() const {
        std::ifstream stream(m_folder / "starts");
        int count = 0;
        for (std::string line; std::getline(stream, line);) ++count;
        return count;
    }

    TempFolder m_folder;
    std::optional<ScopedEnvironment> m_path;
    std::optional<ScopedEnvironment> m_temporary;
};

TEST_F(Word97Job, OneRunConvertsTheJobAndADamagedFileFailsAlone) {
    std::vector<std::filesystem::path> files = makeWord97({"alpha", "beta", "gamma", "delta"});
    files.insert(files.begin() + 2, m_folder.file("documents/damaged.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                                            std::string(600, '\0')));
    JobControl control;
    std::vector<ItemResult> results;
    // On a thread of its own, as the program runs jobs: what a worker keeps for its life goes
    // when the job's threads end.
    std::thread([&] { results = Processor::run(Tool::Markdown, files, files, {}, &control, {}); }).join();
    ASSERT_EQ(results.size(), files.size());
    EXPECT_EQ(starts(), 1) << testing::readFile(m_folder / "starts");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].stem().string();
        if (name == "damaged") {
            EXPECT_EQ(results[i].status, ItemResult::Status::Failed);
            EXPECT_EQ(results[i].message, "Couldn’t read “damaged.doc”.");
            continue;
        }
        ASSERT_EQ(results[i].status, ItemResult::Status::Done) << name << ": " << results[i].message.value_or("");
        EXPECT_EQ(testing::readFile(m_folder / "documents" / (name + ".md")),
                  "# Notes on " + name + "\n\nThe " + name + " paragraph.\n");
    }
    EXPECT_EQ(m_folder.entries("tmp"), std::vector<std::string>{});
}

// TMPDIR naming a folder that is gone: the conversion works in /tmp instead of failing on it.
TEST_F(Word97Job, AMissingTemporaryFolderFallsBack) {
    const auto files = makeWord97({"solo"});
    const ScopedEnvironment gone("TMPDIR", (m_folder / "gone").string());
    std::vector<ItemResult> results;
    std::thread([&] { results = Processor::run(Tool::Markdown, files, files, {}, nullptr, {}); }).join();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, ItemResult::Status::Done) << results[0].message.value_or("");
    EXPECT_EQ(testing::readFile(m_folder / "documents" / "solo.md"), "# Notes on solo\n\nThe solo paragraph.\n");
}

TEST_F(Word97Job, AStopKillsTheRunAndLeavesNothing) {
    const auto files = makeWord97({"one", "two", "three"});
    JobControl control;
    std::vector<ItemResult> results;
    std::thread job([&] { results = Processor::run(Tool::Markdown, files, files, {}, &control, {}); });
    // Stopped once LibreOffice itself runs, in its private profile.
    const std::string temporary = (m_folder / "tmp").string();
    const bool running = waitFor([&] {
        for (const auto& line : processesMentioning(temporary))
            if (line.find("soffice.bin") != std::string::npos) return true;
        return false;
    }, 300s);
    control.cancel();
    job.join();
    ASSERT_TRUE(running) << "LibreOffice never started";
    ASSERT_EQ(results.size(), files.size());
    for (const auto& result : results) EXPECT_EQ(result.status, ItemResult::Status::Skipped) << result.message.value_or("");
    EXPECT_TRUE(waitFor([&] { return processesMentioning(temporary).empty(); }, 30s));
    EXPECT_EQ(m_folder.entries("tmp"), std::vector<std::string>{});
    for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file.parent_path() / (file.stem().string() + ".md")));
}

}  // namespace
}  // namespace quarrix
