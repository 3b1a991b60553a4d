#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "RichText/TextDocumentBridge.h"

#include "RichTextTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <iostream>
#include <random>

using namespace quillmark;

// Feeds the reader thousands of documents made by mutating the fixtures and the writer's output.
// Whatever the reader accepts must be a consistent model that survives the writer and the
// document bridge unchanged. The seed is fixed so that a failure can be replayed; the run stops at
// its iteration count or its time budget, whichever comes first.
namespace {

constexpr int kIterations = 30000;
constexpr qint64 kBudgetMs = 60000;

const QByteArray kTokens[] = {
    "{", "}", "\\", "{\\*", "\\bin", "\\bin4 ", "\\u-", "\\u65535 ", "\\uc0 ", "\\uc5", "\\'", "\\'zz",
    "\\'e9", "\\par", "\\pard", "\\plain", "\\fonttbl", "{\\fonttbl{\\f1 X-Bold;}}", "\\f1", "\\fs",
    "\\colortbl;", "\\red300", "\\cf99", "\\cb2", "\\field", "{\\*\\fldinst HYPERLINK \"u\"}",
    "\\fldrslt", "\\qc", "\\ul", "\\ulnone", "\\b0", "\\i", "\\strike", "\\~", "\\\n", ";", "\"",
    "99999999999", "-2147483648", "2147483647", "\\ansicpg932 ", "\\'82", "\\mac", "\\v", "\\pict",
    "\\line", "\\tab", "\xff", "\x80", QByteArray(1, '\0'), "\\*\\unknown"};

QList<QByteArray> seeds()
{
    QList<QByteArray> result;
    const QDir dir(QStringLiteral(QUILLMARK_FIXTURES_DIR "/rtf"));
    for (const QString& name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
        result << test::rtfFixture(name);
    for (const auto& [name, sample] : test::richSamples())
        result << RtfWriter::write(sample);
    return result;
}

QByteArray mutate(const QList<QByteArray>& pool, std::mt19937& random)
{
    auto pick = [&](qsizetype n) { return qsizetype(std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(n - 1, 0))(random)); };
    QByteArray bytes = pool[pick(pool.size())];
    const int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits; ++e) {
        const qsizetype at = pick(bytes.size() + 1);
        switch (random() % 7) {
        case 0: // flip a byte
            if (!bytes.isEmpty())
                bytes[pick(bytes.size())] = char(random());
            break;
        case 1: // insert a token
            bytes.insert(at, kTokens[pick(std::size(kTokens))]);
            break;
        case 2: // delete a stretch
            bytes.remove(at, 1 + pick(16));
            break;
        case 3: // duplicate a stretch
            bytes.insert(at, bytes.mid(pick(bytes.size()), 1 + pick(64)));
            break;
        case 4: // splice in part of another seed
        {
            const QByteArray& other = pool[pick(pool.size())];
            bytes.insert(at, other.mid(pick(other.size()), 1 + pick(200)));
            break;
        }
        case 5: // truncate, then often close what is open so the rest gets parsed
            bytes.truncate(at);
            if (random() % 2)
                bytes += QByteArray(1 + pick(8), '}');
            break;
        default: // a run of digits after a control word
            bytes.insert(at, "\\fs" + QByteArray::number(qint64(random()) * qint64(random() % 7)));
            break;
        }
    }
    return bytes;
}

// The writer keeps one kind of paragraph mark and the document leaves out object characters, so
// texts holding the others are only checked for consistency.
bool survivesUnchanged(const AttributedText& text)
{
    for (const QChar c : text.string()) {
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter
            || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            return false;
    }
    return true;
}

} // namespace

TEST(RtfReaderFuzz, MutatedDocumentsNeverBreakTheReader)
{
    const QList<QByteArray> pool = seeds();
    ASSERT_FALSE(pool.isEmpty());
    std::mt19937 random(20240611);
    QElapsedTimer timer;
    timer.start();
    int accepted = 0;
    int iterations = 0;
    for (; iterations < kIterations && timer.elapsed() < kBudgetMs; ++iterations) {
        const QByteArray input = mutate(pool, random);
        const std::optional<AttributedText> text = RtfReader::read(input);
        if (!text)
            continue;
        ++accepted;

        int total = 0;
        for (const AttributedText::Run& run : text->runs()) {
            ASSERT_GT(run.length, 0);
            total += run.length;
        }
        ASSERT_EQ(total, text->length()) << input.toStdString();
        if (!survivesUnchanged(*text))
            continue;

        const QByteArray written = RtfWriter::write(*text);
        const std::optional<AttributedText> again = RtfReader::read(written);
        ASSERT_TRUE(again) << input.toStdString();
        ASSERT_EQ(*again, *text) << "input:\n" << input.toStdString() << "\nwritten:\n" << written.toStdString();
        ASSERT_EQ(TextDocumentBridge::fromDocument(*TextDocumentBridge::toDocument(*text)), *text)
            << input.toStdString();
    }
    // The mutations must leave enough documents readable for the checks above to mean something.
    EXPECT_GT(accepted, iterations / 10);
    std::cout << iterations << " documents, " << accepted << " accepted, " << timer.elapsed() << " ms\n";
}
