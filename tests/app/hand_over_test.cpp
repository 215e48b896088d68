/*
 * Pins what a hand-over request looks like in bytes and how text that is not UTF-8 is repaired.
 * The first test takes a frame apart with QDataStream, as a Qt receiver would; the second compares
 * validUtf8 with exact expected bytes.
 */
#include "app/hand_over.h"

#include <QDataStream>
#include <QStringList>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

TEST(HandOver, TheSocketFrameReadsBackThroughQDataStream) {
    const HandOverRequest request{{"--service", "rotate:rotateLeft", "--", "/home/zoë/Ω photo.png", "😀.jpg", ""},
                                  "/home/zoë",
                                  "",
                                  "4f1c"};
    // The frame is an 8-byte size, big-endian as QDataStream reads by default, followed by the
    // body. The size counts the body alone, hence the 8 taken off.
    const std::string frame = handOverFrame(request);
    ASSERT_GE(frame.size(), 8u);
    QDataStream sizeStream(QByteArray(frame.data(), 8));
    quint64 size = 0;
    sizeStream >> size;
    EXPECT_EQ(size, frame.size() - 8);

    QDataStream stream(QByteArray(frame.data() + 8, static_cast<qsizetype>(frame.size() - 8)));
    QStringList arguments;
    QString workingFolder, token, id;
    stream >> arguments >> workingFolder >> token >> id;
    ASSERT_EQ(stream.status(), QDataStream::Ok);
    EXPECT_TRUE(stream.atEnd());
    QStringList expected;
    for (const std::string& argument : request.arguments) expected << QString::fromStdString(argument);
    EXPECT_EQ(arguments, expected);
    EXPECT_EQ(workingFolder, QString::fromUtf8("/home/zoë"));
    EXPECT_TRUE(token.isEmpty());
    EXPECT_EQ(id, "4f1c");
}

TEST(HandOver, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // Literals are split before "b" because a hex escape would otherwise swallow it as another
    // digit. A cut-short sequence gives one U+FFFD, while the overlong pair gives two and the
    // surrogate three, one per byte.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"zo\xC3\xAB", "zo\xC3\xAB"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC3", "\xEF\xBF\xBD"},                      // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a lone surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& example : cases) EXPECT_EQ(validUtf8(example.in), example.out) << example.in;
}

}  // namespace
}  // namespace quarrix
