// The command line as transcripts through the real binary, and the option table through parse().
#include "engine/cli.h"

#include "convert/job/output_planner.h"
#include "support/media_tools.h"
#include "support/pdf_fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <regex>
#include <sstream>

namespace quarrix {

using testing::TempFolder;

namespace {

// The status stays -1 unless the shell that ran the program exited normally, so it can't be
// mistaken for a real exit status.
struct Transcript {
    std::string out, err;
    int status = -1;
};

// Wraps the text in single quotes, where the shell treats everything but an apostrophe literally.
// An apostrophe closes the quotes, is written escaped and opens them again: it's becomes
// 'it'\''s'. Names with spaces, newlines or a leading dash therefore arrive as one unchanged
// argument.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs the built program with `arguments`; `prefix` wraps it (setpriv, cd, a pipe into stdin).
Transcript runQuarrix(const std::vector<std::string>& arguments, const std::string& prefix = "") {
    // The captured streams get a folder of their own, so they don't show up when a test lists the
    // files in its working folder. It is deleted on return, after both have been read into the
    // transcript.
    TempFolder streams;
    std::string command = prefix + " " + quoted(QUARRIX_BINARY);
    for (const auto& argument : arguments) command += " " + quoted(argument);
    command += " >" + quoted((streams / "out").string()) + " 2>" + quoted((streams / "err").string()) + " </dev/null";
    Transcript transcript;
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 64 comes back as
    // 64 × 256 = 16384 and has to be unpacked.
    transcript.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    transcript.out = testing::readFile(streams / "out");
    transcript.err = testing::readFile(streams / "err");
    return transcript;
}

// Calls the parser in this process, with `input` playing standard input. A usage error passes
// through to the caller as an exception, which usageError() turns into text.
Cli::Command parsed(std::vector<std::string> arguments, const std::string& input = "") {
    std::istringstream stream(input);
    return Cli::parse(arguments, stream);
}

std::string usageError(std::vector<std::string> arguments, const std::string& input = "") {
    try {
        parsed(std::move(arguments), input);
    } catch (const Cli::UsageError& error) {
        return error.what();
    }
    // Returned when the parser accepts the arguments, so a comparison with the expected message
    // fails with readable text instead of passing on an empty string. Exceptions of other types
    // are not caught and fail the test by themselves.
    return "(no error)";
}

}  // namespace

TEST(CliTranscript, UsageErrorsExit64) {
    const std::string usage = Cli::usage() + "\n";
    struct Case { const char* name; std::vector<std::string> arguments; std::string out; };
    // None of the files named here is created, because the arguments are expected to be rejected
    // before a file matters. The output takes three forms: the usage text alone, a message
    // followed by the usage text, or, for the editor tool, a message alone.
    const Case cases[] = {
        {"nothing after --cli", {"--cli"}, usage},
        {"a tool name in capitals", {"--cli", "COMPRESS-PDF"}, usage},
        {"the editor tool", {"--cli", "edit-pdf", "x.pdf"},
         "Edit PDF opens in its own window: right-click a PDF in the file manager, or use the app.\n"},
        {"a bad bitrate", {"--cli", "convert-audio", "--bitrate", "160", "song.wav"},
         "Bitrate must be 128, 192, 256 or 320\n" + usage},
        {"a value missing at the end", {"--cli", "resize", "--size"}, "Missing value\n" + usage},
        {"--cli after other arguments", {"--verbose", "--cli", "merge-pdfs", "--preset", "custom"},
         "Unknown preset\n" + usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Transcript transcript = runQuarrix(c.arguments);
        // 64 is EX_USAGE from sysexits.h. The text is expected on standard output, with nothing at
        // all on standard error.
        EXPECT_EQ(transcript.status, 64);
        EXPECT_EQ(transcript.out, c.out);
        EXPECT_EQ(transcript.err, "");
    }
}

// Every name given is accounted for: a file that isn't there fails on its own line (the others
// still run), and a misspelt option stops the run before it does the wrong thing.
TEST(CliTranscript, AMissingFileFailsAndAMisspeltOptionIsAUsageError) {
    TempFolder temp;
    testing::writePdf(temp / "a.pdf", testing::letterPages(1));
    // A 300 × 200 source makes the expected names predictable: a longest side of 100 gives a
    // height of 200 × 100 / 300 = 66.7, rounded to 67, hence base-100x67.png.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=c=red:s=300x200 -frames:v 1", temp / "base.png"));
    // A real file whose name looks like an option. With it in place the word --sizes is taken as a
    // path, and the run ends with "No images found" and status 1 rather than with a usage error.
    temp.file("--sizes", "not a picture");
    std::filesystem::copy_file(temp / "base.png", temp / "--odd.png");
    const std::string usage = Cli::usage() + "\n";
    // The elapsed time differs between runs, so it can only be matched by pattern.
    const std::string finished = "Finished in [0-9]+\\.[0-9]s\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out;  // a regular expression, but for the usage errors
        std::size_t made;  // new files beside the sources
    };
    // A missing file is reported ahead of the finished ones wherever it stood on the command line,
    // and it makes the status 2 even though the rest succeed. The merge output is called "a 2.pdf"
    // because a.pdf is already taken by its source. When nothing is left to process, there is no
    // "Finished" line.
    const Case cases[] = {
        {"a merge with a missing file", {"merge-pdfs", "a.pdf", "missing.pdf"}, 2,
         "✗ missing\\.pdf: Couldn’t read “missing\\.pdf” \\(No such file or directory\\)\\.\n"
         "✓ a\\.pdf → .*/a 2\\.pdf  \\(1 PDFs merged\\)\n" + finished,
         1},
        {"a missing file before a real one", {"resize", "--size", "100", "nonexist.png", "base.png"}, 2,
         "✗ nonexist\\.png: Couldn’t read “nonexist\\.png” \\(No such file or directory\\)\\.\n"
         "✓ base\\.png → .*/base-100x67\\.png[^\n]*\n" + finished, 1},
        {"nothing but a missing file", {"resize", "gone/x.png"}, 2,
         "✗ x\\.png: Couldn’t read “x\\.png” \\(No such file or directory\\)\\.\n", 0},
        {"a misspelt option", {"resize", "--sise", "100", "base.png"}, 64, "", 0},
        {"a word like an option that names a file", {"resize", "--percent", "10", "--sizes"}, 1, "No images found\\.\n", 0},
        {"a file named like an option, after --", {"resize", "--size", "100", "--", "--odd.png"}, 0,
         "✓ --odd\\.png → .*/--odd-100x67\\.png[^\n]*\n" + finished, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--cli"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto before = temp.entries();
        // Changing into the folder first lets the cases use bare relative names, which is what
        // makes a file called --sizes or --odd.png look like an option.
        const Transcript transcript = runQuarrix(arguments, "cd " + quoted(temp.path().string()) + " &&");
        EXPECT_EQ(transcript.status, c.status);
        // Usage errors are compared as plain text because the usage text contains brackets and
        // other characters with a meaning in a regular expression. Elsewhere regex_match has to
        // cover the whole output, so an extra line fails the case.
        if (c.status == 64)
            EXPECT_EQ(transcript.out, "Unknown option “--sise”. Put -- before a file whose name starts with -.\n" + usage);
        else
            EXPECT_TRUE(std::regex_match(transcript.out, std::regex(c.out))) << transcript.out;
        // New files are found by taking the earlier listing away from the current one. They are
        // deleted before the next case, so each case starts from the same sources and no output
        // name is already taken.
        auto made = temp.entries();
        std::erase_if(made, [&](const std::string& name) {
            return std::find(before.begin(), before.end(), name) != before.end();
        });
        EXPECT_EQ(made.size(), c.made);
        for (const auto& name : made) std::filesystem::remove(temp / name);
    }
}

TEST(CliTranscript, UsageTextListsEveryBatchToolAndAlignsItsOptions) {
    const std::string& usage = Cli::usage();
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with".
    EXPECT_EQ(usage.rfind("Usage: Quarrix --cli <tool> [options] <files or folders…>\n\nTools: remove-bg, convert, ", 0), 0u);
    EXPECT_NE(usage.find(", protect-pdf, extract-text, "), std::string::npos);
    EXPECT_EQ(usage.find("edit-pdf"), std::string::npos);
    EXPECT_NE(usage.find("\n  --out <folder>                              save everything into this folder\n"),
              std::string::npos);
    EXPECT_NE(usage.find("visible to other local users"), std::string::npos);
    const std::string lastLine = "don't descend into subfolders";
    // The text must end exactly here, without a line break, which is why the tests that expect it
    // in a transcript add one themselves.
    EXPECT_EQ(usage.substr(usage.size() - lastLine.size()), lastLine);
}

TEST(CliTranscript, AFolderWithNothingForTheToolExits1) {
    TempFolder temp;
    temp.file("photos/a.png");
    const Transcript transcript = runQuarrix({"--cli", "merge-pdfs", (temp / "photos").string()});
    // Status 1 means that nothing suitable was found. It differs from 2, where at least one file
    // failed, and from 64, where the arguments were wrong.
    EXPECT_EQ(transcript.status, 1);
    EXPECT_EQ(transcript.out, "No PDFs found.\n");
}

TEST(CliTranscript, OneLinePerFileAndTheEmptyOutputFolderRemoved) {
    TempFolder temp;
    // The contents needn't be a valid PDF: no password is given, so each file is skipped with that
    // reason. The text file is neither named in the output nor counted, which leaves 3/3 in the
    // progress.
    temp.file("tree/b.pdf", "%PDF-1.4 dummy");
    temp.file("tree/a.pdf", "%PDF-1.4 dummy");
    temp.file("tree/sub/c.pdf", "%PDF-1.4 dummy");
    temp.file("tree/notes.txt");
    const Transcript transcript =
        runQuarrix({"--cli", "protect-pdf", (temp / "tree").string(), "--out", (temp / "OUT").string()});
    // Skipped files, marked with a dash instead of a cross, don't count as failures.
    EXPECT_EQ(transcript.status, 0);
    // A file in a subfolder is named from the folder given, so that names can be told apart.
    EXPECT_TRUE(std::regex_match(transcript.out, std::regex("– a\\.pdf: No password was given\n"
                                                            "– b\\.pdf: No password was given\n"
                                                            "– sub/c\\.pdf: No password was given\n"
                                                            "Finished in [0-9]+\\.[0-9]s\n")))
        << transcript.out;
    // Progress goes to standard error and rewrites its line with carriage returns. The closing
    // line break keeps whatever the terminal prints next off that line.
    EXPECT_EQ(transcript.err.back(), '\n');
    EXPECT_NE(transcript.err.find("\rPassword-Protect PDF: 3/3 (100%)"), std::string::npos) << transcript.err;
    EXPECT_FALSE(std::filesystem::exists(temp / "OUT"));
}

TEST(CliTranscript, FailuresExit2AndNameTheFolderInTheWay) {
    TempFolder temp;
    temp.file("in/a.pdf");
    // A plain file stands where a parent of the output folder would have to be, so OUT/sub can't
    // be created. The message has to name OUT, the place in the way, rather than sub.
    temp.file("OUT", "a file");
    const Transcript transcript = runQuarrix(
        {"--cli", "protect-pdf", "--password", "x", (temp / "in").string(), "--out", (temp / "OUT/sub").string()});
    EXPECT_EQ(transcript.status, 2);
    // Everything from "Finished" on is cut off because it holds the elapsed time. If the word is
    // missing, find() returns npos and the whole output is compared.
    EXPECT_EQ(transcript.out.substr(0, transcript.out.find("Finished")),
              "✗ a.pdf: Quarrix can’t save in “OUT” (it’s read-only or locked). Choose a folder to save in with "
              "--out.\n");
    EXPECT_EQ(testing::readFile(temp / "OUT"), "a file");
}

TEST(CliTranscript, AnOutPathThatIsAFileIsAUsageError) {
    TempFolder temp;
    temp.file("in/a.pdf");
    const auto file = temp.file("OUT", "a file");
    const Transcript transcript =
        runQuarrix({"--cli", "protect-pdf", "--password", "x", (temp / "in").string(), "--out", file.string()});
    // Here --out itself is the file, which counts as a wrong argument and gives 64. In the test
    // above only its parent is a file, and that is found as a failure of the job, with status 2.
    EXPECT_EQ(transcript.status, 64);
    EXPECT_EQ(transcript.out, "The --out path is a file, not a folder: " + file.string() + "\n");
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"OUT", "in", "in/a.pdf"}));
}

TEST(CliTranscript, ControlCharactersInNamesAreEscapedOnTheirLine) {
    TempFolder temp;
    // Left as it is, the line break would split this file's report over two lines. It is expected
    // as a backslash and n, while the bell character, which is byte 7, is expected in hexadecimal
    // as \x07.
    temp.file("in/two\nlines.pdf", "%PDF-1.4 dummy");
    temp.file("in/bell\a.pdf", "%PDF-1.4 dummy");
    const Transcript transcript = runQuarrix({"--cli", "protect-pdf", (temp / "in").string()});
    EXPECT_EQ(transcript.out.substr(0, transcript.out.find("Finished")),
              "– bell\\x07.pdf: No password was given\n– two\\nlines.pdf: No password was given\n");
}

TEST(CliTranscript, AToolSuffixSurvivesALongName) {
    TempFolder temp;
    // With ".pdf" the name is 250 bytes long, close to the 255 that common Linux file systems
    // allow. Adding the 10 bytes of "-protected" would give 260, so the base name has to be
    // shortened and not the suffix.
    const std::string longName(250 - 4, 'P');
    testing::writePdf(temp / "in" / (longName + ".pdf"), testing::letterPages(1));
    const Transcript transcript = runQuarrix({"--cli", "protect-pdf", "--password", "x", (temp / "in").string()});
    EXPECT_EQ(transcript.status, 0) << transcript.out;
    const auto names = temp.entries("in");
    ASSERT_EQ(names.size(), 2u);
    // The shortened output is told from its source by length. That works as long as
    // maximumBaseNameBytes plus the 14 bytes of "-protected.pdf" stays below 250.
    const std::string& output = names[0].size() < names[1].size() ? names[0] : names[1];
    EXPECT_EQ(output, std::string(OutputPlanner::maximumBaseNameBytes, 'P') + "-protected.pdf");
}

TEST(CliTranscript, EveryFinishedFileGetsItsProgressLineInOrder) {
    TempFolder temp;
    for (const char* name : {"a", "b", "c", "d", "e"}) temp.file(std::string("in/") + name + ".pdf", "%PDF-1.4 dummy");
    // Several runs give a mistake that depends on timing more chances to show.
    for (int run = 0; run < 5; ++run) {
        const Transcript transcript = runQuarrix({"--cli", "protect-pdf", (temp / "in").string()});
        std::size_t at = 0;
        for (int finished = 1; finished <= 5; ++finished) {
            const std::string line = "\rPassword-Protect PDF: " + std::to_string(finished) + "/5 (";
            // Each search starts where the last match ended, so 1/5 to 5/5 must appear in that
            // order, with other progress text allowed in between. The assertion stops the test on
            // a miss, because there would be no position to go on from.
            const std::size_t found = transcript.err.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " in " << transcript.err;
            at = found + line.size();
        }
    }
}

TEST(CliTranscript, ThreeRunsOnOneFolderAllSucceedUnderFreeNames) {
    TempFolder temp;
    std::filesystem::create_directory(temp / "in");
    for (int index = 0; index < 12; ++index)
        ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=c=red:s=16x16 -frames:v 1",
                                    temp / "in" / ("p" + std::to_string(index) + ".png")));
    // Starts three conversions in the background and then waits for each by its process number,
    // since a bare wait would lose their exit statuses. One failed run is enough to make the whole
    // command exit with 1.
    const std::string command = "for run in 1 2 3; do " + quoted(QUARRIX_BINARY) + " --cli convert --format jpg " +
                                quoted((temp / "in").string()) + " --out " + quoted((temp / "out").string()) +
                                " >/dev/null 2>&1 & done; fails=0; for job in $(jobs -p); do wait $job || fails=1; "
                                "done; exit $fails";
    // The script is quoted a second time as a whole, so the quotes already inside it survive the
    // outer shell and reach bash intact.
    EXPECT_EQ(std::system(("bash -c " + quoted(command)).c_str()), 0);
    const auto outputs = temp.entries("out");
    // Three runs of 12 pictures want the same 12 names. Finding 36 files shows that no run
    // overwrote another's output.
    EXPECT_EQ(outputs.size(), 36u);
    for (const auto& name : outputs) EXPECT_EQ(name.front(), 'p') << name;  // no staging folder left
}

TEST(CliTranscript, PasswordFromAFileOrStandardInput) {
    TempFolder temp;
    // Only the first line is the password, without its line ending. Spaces within it belong to it,
    // and the second line is ignored.
    temp.file("secret.txt", "s3cret words\nsecond line\n");
    EXPECT_EQ(parsed({"protect-pdf", "--password-file", (temp / "secret.txt").string()}).options.pdfPassword,
              "s3cret words");
    EXPECT_EQ(parsed({"protect-pdf", "--password-file", "-"}, "typed\r\n").options.pdfPassword, "typed");
    EXPECT_EQ(usageError({"protect-pdf", "--password-file", (temp / "missing").string()}),
              "Can't read the password file " + (temp / "missing").string() + " (No such file or directory)");

    // Each of these used to skip every PDF with "No password was given" and exit 0.
    temp.file("empty.txt");
    // An empty first line is refused even though text follows: the reader doesn't go looking for a
    // later line.
    temp.file("blank-line.txt", "\nlater\n");
    temp.file("long.txt", std::string(1025, 'x'));
    // The limit applies to the password and not to the file: 1024 characters plus a two-byte line
    // ending make 1026 bytes and are still accepted, while 1025 characters are one too many.
    temp.file("just-fits.txt", std::string(1024, 'x') + "\r\n");
    std::filesystem::create_directory(temp / "folder");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string message;
    };
    // /dev/zero has neither an end nor a line break, so this case finishes only if reading stops
    // soon after the limit instead of waiting for a complete line.
    const Case cases[] = {
        {"a folder", {"--password-file", (temp / "folder").string()}, "",
         "Can't read the password file " + (temp / "folder").string() + " (Is a directory)"},
        {"an empty file", {"--password-file", (temp / "empty.txt").string()}, "",
         "No password in " + (temp / "empty.txt").string()},
        {"an empty first line", {"--password-file", (temp / "blank-line.txt").string()}, "",
         "No password in " + (temp / "blank-line.txt").string()},
        {"empty standard input", {"--password-file", "-"}, "", "No password in standard input"},
        {"over 1 KiB", {"--password-file", (temp / "long.txt").string()}, "",
         "The password in " + (temp / "long.txt").string() + " is longer than 1 KiB"},
        {"endless zeros", {"--password-file", "/dev/zero"}, "", "The password in /dev/zero is longer than 1 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"protect-pdf"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(usageError(arguments, c.input), c.message);
    }
    EXPECT_EQ(parsed({"protect-pdf", "--password-file", (temp / "just-fits.txt").string()}).options.pdfPassword,
              std::string(1024, 'x'));
    // The whole command fails with the usage status before any file is touched, saying why in
    // one line on standard error.
    temp.file("in/a.pdf");
    const Transcript transcript =
        runQuarrix({"--cli", "protect-pdf", "--password-file", (temp / "empty.txt").string(), (temp / "in").string()});
    EXPECT_EQ(transcript.status, 64);
    // Unlike the other usage errors, a password problem leaves standard output empty and doesn't
    // print the usage text.
    EXPECT_EQ(transcript.out, "");
    EXPECT_EQ(transcript.err, "No password in " + (temp / "empty.txt").string() + "\n");
    EXPECT_EQ(temp.entries("in").size(), 1u);
}

// Runs as nobody: as root every folder is writable.
TEST(CliTranscript, ReadOnlyPlacesFailEachFileAndTheJobGoesOn) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    TempFolder temp;
    // Others may now enter the temporary folder but not write to it. The folder "locked" inside
    // belongs to root, so the unprivileged user can read the files there and create nothing.
    std::filesystem::permissions(temp.path(), std::filesystem::perms(0755));
    temp.file("locked/a.pdf");
    temp.file("locked/b.pdf");
    // Numeric ids work without a matching account, and clearing the groups drops root's
    // supplementary ones. The shell opens the capture files before setpriv switches user, so the
    // output can still be recorded.
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    {
        SCOPED_TRACE("next to the original in a read-only folder");
        const Transcript transcript = runQuarrix({"--cli", "protect-pdf", (temp / "locked").string()}, asNobody);
        // No password is given either, yet a failure to save is expected and not the "No password
        // was given" of a skipped file: the unusable output place takes precedence.
        EXPECT_EQ(transcript.status, 2);
        // The window's advice ("Save to" in the options) would send the user looking for options
        // the command line doesn't have.
        const std::string failure =
            "Quarrix can’t save in “locked” (it’s read-only or locked). Choose a folder to save in with --out.";
        EXPECT_EQ(transcript.out.substr(0, transcript.out.find("Finished")),
                  "✗ a.pdf: " + failure + "\n✗ b.pdf: " + failure + "\n");
    }
    {
        SCOPED_TRACE("an output folder that cannot be created names its parent");
        const Transcript transcript = runQuarrix(
            {"--cli", "protect-pdf", (temp / "locked").string(), "--out", (temp / "locked/new/out").string()}, asNobody);
        EXPECT_EQ(transcript.status, 2);
        EXPECT_NE(transcript.out.find("Quarrix can’t save in “new” (it’s read-only or locked). Choose a folder to "
                                      "save in with --out.\n"),
                  std::string::npos)
            << transcript.out;
        // The missing parent must not be left behind half created.
        EXPECT_FALSE(std::filesystem::exists(temp / "locked/new"));
    }
    EXPECT_EQ(temp.entries("locked"), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

// A volume of 32 KiB mounted over `folder` for as long as the object lives: a full disk for the
// outputs. Not mounted where this machine doesn't let the test mount one (not root, a container).
class SmallVolume {
public:
    // A failed mount doesn't throw; it is only remembered, so the caller has to ask isMounted()
    // before relying on the limit. The folder must already exist, because it serves as the mount
    // point.
    explicit SmallVolume(const std::filesystem::path& folder) : m_folder(folder) {
        m_isMounted = std::system(("mount -t tmpfs -o size=32k,mode=0755 quarrix-full " + quoted(folder.string()) +
                                   " 2>/dev/null").c_str()) == 0;
    }
    ~SmallVolume() {
        // Skipped when nothing was mounted. The object has to go before the folder beneath it is
        // deleted, as a mount point that is in use can't be removed.
        if (m_isMounted) (void)std::system(("umount " + quoted(m_folder.string())).c_str());
    }
    // A copy would unmount the same folder a second time.
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    bool isMounted() const { return m_isMounted; }

private:
    std::filesystem::path m_folder;
    bool m_isMounted = false;
};

// Text of `size` bytes that neither repeats nor compresses much, the same on every run.
std::string randomWords(std::size_t size) {
    // The fixed seed makes the generator give the same sequence of numbers on each run. About one
    // word in twelve ends a paragraph, so the text has some structure to convert.
    std::mt19937 generator(5);
    std::string text;
    while (text.size() < size) text += std::to_string(generator()) + (generator() % 12 ? " " : ".\n\n");
    // The length can overshoot a little, because whole words are added: up to ten digits and three
    // more characters at a time.
    return text;
}

// Every family of writers meets a full disk: the file fails with the system's reason, nothing is
// left on the volume, and the failure is never put down to the file that was read.
TEST(CliTranscript, AFullDiskFailsEachFileWithTheSystemsReason) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "full");
    // Declared after `temp`, so it is destroyed first and the volume is unmounted before the
    // temporary folder is removed.
    const SmallVolume volume(temp / "full");
    if (!volume.isMounted()) GTEST_SKIP() << "needs to mount a small tmpfs (root)";

    // Inputs whose outputs are well over 32 KiB.
    std::filesystem::create_directories(temp / "in/pictures");
    // Random pixels hardly compress: 256 × 256 × 3 is 196,608 bytes, so the PNG made from them
    // stays far above the volume's 32,768.
    temp.file("noise.rgb", testing::noise(256 * 256 * 3));
    ASSERT_TRUE(testing::ffmpeg("-f rawvideo -pix_fmt rgb24 -s 256x256 -i " + quoted((temp / "noise.rgb").string()),
                                temp / "in/noise.png"));
    std::filesystem::copy_file(temp / "in/noise.png", temp / "in/pictures/a.png");
    std::filesystem::copy_file(temp / "in/noise.png", temp / "in/pictures/b.png");
    // The program itself makes the PDFs that later cases read, one beside each picture. The folder
    // then holds two pictures and two PDFs, and both merge-pdfs and images-to-pdf find their own
    // kind in it.
    ASSERT_EQ(runQuarrix({"--cli", "images-to-pdf", "--one-per-image", (temp / "in/pictures").string()}).status, 0);
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i anoisesrc=d=1 -ac 2", temp / "in/song.wav"));
    // With -qp 0 the encoder works without loss, which keeps even a one-second clip large.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc2=s=320x240:r=25:d=1 -c:v libx264 -preset ultrafast -qp 0",
                                temp / "in/clip.mov"));
    temp.file("in/notes.txt", randomWords(100'000));
    std::string layers;
    std::mt19937 generator(3);
    // Random names and positions keep the 3000 layers from compressing to almost nothing once the
    // animation is zipped. The comma goes before each layer but the first, since JSON allows none
    // at the end.
    for (int index = 0; index < 3000; ++index)
        layers += std::string(index ? "," : "") + R"({"ty":4,"nm":")" + std::to_string(generator()) +
                  R"(","ind":)" + std::to_string(index) +
                  R"(,"ip":0,"op":10,"st":0,"ks":{"p":{"a":0,"k":[)" + std::to_string(generator() % 100000) + "," +
                  std::to_string(generator() % 100000) + R"(]}},"shapes":[]})";
    temp.file("in/wave.json",
              R"({"v":"5.7.4","fr":30,"ip":0,"op":10,"w":100,"h":100,"assets":[],"layers":[)" + layers + "]}");
    std::string circles;
    // Centres fall between 0 and 799, inside the 800 × 800 picture. The colour is a number from
    // 100000 to 899999, so it has six digits each time and reads as a valid hexadecimal colour.
    for (int index = 0; index < 3000; ++index)
        circles += "<circle cx=\"" + std::to_string(generator() % 800) + "\" cy=\"" + std::to_string(generator() % 800) +
                   "\" r=\"9\" fill=\"#" + std::to_string(100000 + generator() % 800000) + "\"/>";
    temp.file("in/dots.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="800">)" + circles + "</svg>");

    struct Case {
        const char* family;
        std::vector<std::string> arguments;  // the tool and its options; the input follows
        const char* input;
    };
    // One case for each way of writing an output, since each reports a failed write along a path
    // of its own. Quality 1 for HEIC is the top of the scale and keeps that file from shrinking
    // below the volume's size.
    const Case cases[] = {
        {"libvips", {"convert", "--format", "tiff"}, "noise.png"},
        {"ImageMagick", {"convert", "--format", "bmp"}, "noise.png"},
        {"libheif", {"convert", "--format", "heic", "--quality", "1"}, "noise.png"},
        {"libvips PNG", {"grayscale"}, "noise.png"},
        {"MuPDF pictures", {"pdf-to-images"}, "pictures/a.pdf"},
        {"MuPDF documents", {"rotate-pdf"}, "pictures/a.pdf"},
        {"a merged PDF", {"merge-pdfs"}, "pictures"},
        {"pictures into one PDF", {"images-to-pdf"}, "pictures"},
        {"FFmpeg sound", {"convert-audio", "--audio-format", "aiff"}, "song.wav"},
        {"FFmpeg video", {"video-to-mp4"}, "clip.mov"},
        {"GIF", {"video-to-gif"}, "clip.mov"},
        {"text", {"markdown"}, "notes.txt"},
        {"libzip", {"dotlottie"}, "wave.json"},
        {"SVG export", {"export-svg"}, "dots.svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        std::vector<std::string> arguments{"--cli"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The input goes after the tool's own options, and the output folder is the small volume,
        // so reading succeeds and only writing can run out of space.
        arguments.insert(arguments.end(), {(temp / "in" / c.input).string(), "--out", (temp / "full").string()});
        const Transcript transcript = runQuarrix(arguments);
        EXPECT_EQ(transcript.status, 2) << transcript.out;
        const std::string firstLine = transcript.out.substr(0, transcript.out.find('\n'));
        EXPECT_EQ(firstLine.rfind("✗ ", 0), 0u) << firstLine;
        // This is the system's own text for ENOSPC, so the cause has to travel unchanged from the
        // writer to the report.
        EXPECT_NE(firstLine.find("No space left on device"), std::string::npos) << firstLine;
        // The two ways of saying that a source can't be read.
        EXPECT_EQ(firstLine.find("Couldn’t read “"), std::string::npos) << firstLine;
        EXPECT_EQ(firstLine.find("Couldn't read this"), std::string::npos) << firstLine;
        EXPECT_TRUE(temp.entries("full").empty());
        // Does nothing when the check above holds. After a failure it frees the volume, so
        // leftovers of one case don't make the following ones fail too.
        for (const auto& left : temp.entries("full")) std::filesystem::remove_all(temp / "full" / left);
    }
}

TEST(CliOptions, ValuesSetTheOptionsRecord) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::function<bool(const ToolOptions&)> holds;
    };
    // Two rules for numbers run through these cases. Text that can't be read as one, such as "abc"
    // or "0,35", gives the default, while a readable number outside the range moves to the nearest
    // limit: a size of -5 becomes 1 pixel for resizing and 16 for compressing. One option may also
    // set several fields, so that it works for whichever tool runs.
    const Case cases[] = {
        {"bad size falls back to 1920", {"resize", "--size", "abc"},
         [](const ToolOptions& o) { return o.resizeMode == ResizeMode::LongestSide && o.resizePixels == 1920 && o.compressMaxSide == 1920; }},
        {"size with a plus sign", {"resize", "--size", "+800"}, [](const ToolOptions& o) { return o.resizePixels == 800; }},
        {"size with spaces is not a number", {"resize", "--size", " 800"}, [](const ToolOptions& o) { return o.resizePixels == 1920; }},
        {"size beyond 64 bits", {"resize", "--size", "99999999999999999999"}, [](const ToolOptions& o) { return o.resizePixels == 1920; }},
        {"percent", {"resize", "--percent", "25"},
         [](const ToolOptions& o) { return o.resizeMode == ResizeMode::Percent && o.resizePercent == 25; }},
        {"quality is read with a point in every locale", {"compress", "--quality", "0.35"},
         [](const ToolOptions& o) { return o.convertQuality == 0.35 && o.compressQuality == 0.35 && o.videoQuality == 0.35; }},
        {"bad quality falls back to 0.8", {"compress", "--quality", "0,35"}, [](const ToolOptions& o) { return o.compressQuality == 0.8; }},
        {"nan is no quality", {"compress", "--quality", "nan"}, [](const ToolOptions& o) { return o.compressQuality == 0.8; }},
        {"format words", {"convert", "--format", "JPEG"},
         [](const ToolOptions& o) { return o.convertFormat == ImageFormat::Jpg && o.compressFormat == ImageFormat::Jpg && o.renderFormat == ImageFormat::Jpg; }},
        {"rotate right", {"rotate", "--rotate", "right"}, [](const ToolOptions& o) { return o.transform == TransformAction::RotateRight; }},
        {"rotate unknown word", {"rotate", "--rotate", "sideways"}, [](const ToolOptions& o) { return o.transform == TransformAction::RotateRight; }},
        {"rotate flipV", {"rotate", "--rotate", "flipV"}, [](const ToolOptions& o) { return o.transform == TransformAction::FlipVertical; }},
        {"page a4", {"images-to-pdf", "--page", "a4"}, [](const ToolOptions& o) { return o.pdfPageSize == PDFPageSize::A4; }},
        {"page unknown", {"images-to-pdf", "--page", "legal"}, [](const ToolOptions& o) { return o.pdfPageSize == PDFPageSize::A4; }},
        {"page fit", {"images-to-pdf", "--page", "fit"}, [](const ToolOptions& o) { return o.pdfPageSize == PDFPageSize::FitImage; }},
        {"resolution makes the preset custom", {"compress-video", "--resolution", "1080"},
         [](const ToolOptions& o) { return o.videoResolution == VideoResolution::P1080 && o.videoPreset == VideoPreset::Custom; }},
        {"a later preset wins", {"compress-video", "--resolution", "original", "--preset", "high"},
         [](const ToolOptions& o) { return o.videoPreset == VideoPreset::High && o.videoQuality == 0.85 && o.videoResolution == VideoResolution::Original; }},
        {"--out takes the next argument whatever it is", {"images-to-pdf", "--out", "--ocr"},
         [](const ToolOptions& o) {
             // --out has swallowed the word --ocr, so text recognition stays off and the word
             // becomes a folder below the current one.
             return !o.pdfOCR && o.outputLocation == OutputLocation::Custom &&
                    o.customOutputPath == (std::filesystem::current_path() / "--ocr").string();
         }},
        {"no-recursive", {"convert", "--no-recursive"}, [](const ToolOptions& o) { return !o.includeSubfolders; }},
        {"picture path", {"audio-to-mp4", "--picture", "art/../cover.png"},
         [](const ToolOptions& o) {
             // The path is made absolute and tidied as text: "art/.." cancels out although no
             // folder of that name is created here.
             return o.audioVideoPicture == AudioVideoPicture::ChosenImage &&
                    o.audioVideoImagePath == (std::filesystem::current_path() / "cover.png").string();
         }},
        {"bitrate", {"convert-audio", "--bitrate", "256"}, [](const ToolOptions& o) { return o.audioBitrate == 256; }},
        {"bad detail falls back", {"vectorize", "--detail", "HIGH"}, [](const ToolOptions& o) { return o.vectorDetail == VectorDetail::Medium; }},
        {"dpi 0 is the lowest the panel offers", {"pdf-to-images", "--dpi", "0"}, [](const ToolOptions& o) { return o.renderDPI == 72; }},
        {"a huge dpi is the highest", {"pdf-to-images", "--dpi", "100000"}, [](const ToolOptions& o) { return o.renderDPI == 300; }},
        {"a negative size is one pixel", {"resize", "--size", "-5"}, [](const ToolOptions& o) { return o.resizePixels == 1 && o.compressMaxSide == 16; }},
        {"percent 0 is one percent", {"resize", "--percent", "0"}, [](const ToolOptions& o) { return o.resizePercent == 1; }},
        {"quality above 1 is 1", {"compress", "--quality", "7"}, [](const ToolOptions& o) { return o.compressQuality == 1.0; }},
        {"negative quality is the lowest", {"compress", "--quality", "-1"}, [](const ToolOptions& o) { return o.compressQuality == 0.1; }},
        {"the defaults, placed next to the original", {"convert"},
         [](const ToolOptions& o) { return o.outputLocation == OutputLocation::NextToOriginal && o.includeSubfolders; }},
    };
    for (const auto& c : cases) {
        // The predicates return only true or false, so the case's name is what tells which one
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.holds(parsed(c.arguments).options));
    }
}

TEST(CliOptions, BadWordsFailWithTheirMessage) {
    struct Case { std::vector<std::string> arguments; const char* message; };
    // A wrong word is an error for these options, where the detail level, the page size and the
    // rotation fall back to a value instead. Capitals matter for the codec, so H264 is refused,
    // while --format accepts JPEG. The custom preset can't be asked for by name; it comes from
    // setting a resolution.
    const Case cases[] = {
        {{"convert", "--format", "jpe"}, "Unknown format"},
        {{"compress-video", "--resolution", "p1080"}, "Unknown resolution"},
        {{"compress-video", "--preset", "custom"}, "Unknown preset"},
        {{"compress-video", "--codec", "H264"}, "Unknown codec"},
        {{"video-to-mp4", "--mp4-codec", "av1"}, "Unknown codec"},
        {{"convert-audio", "--audio-format", "ogg"}, "Unknown audio format"},
        {{"convert-audio", "--bitrate", "abc"}, "Bitrate must be 128, 192, 256 or 320"},
        {{"convert", "--dpi"}, "Missing value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(usageError(c.arguments), c.message);
    }
}

TEST(CliOptions, DotsAreResolvedAndDoubleDashEndsTheOptions) {
    // The first double dash ends the options, so the later --out and the second double dash are
    // plain file names. None of these files needs to exist for parsing.
    const auto command = parsed({"compress-pdf", "a/./b/../c.pdf", "folder/", "--", "--out", "--", "-x.pdf"});
    EXPECT_EQ(command.tool, Tool::CompressPDF);
    EXPECT_EQ(command.options.outputLocation, OutputLocation::NextToOriginal);
    const auto here = std::filesystem::current_path();
    // Paths become absolute from the current folder, in the order given. "a/./b/../c.pdf" shortens
    // to a/c.pdf, and "folder/" loses its trailing slash.
    EXPECT_EQ(command.paths, (std::vector<std::filesystem::path>{here / "a/c.pdf", here / "folder", here / "--out",
                                                                 here / "--", here / "-x.pdf"}));
}

}  // namespace quarrix
