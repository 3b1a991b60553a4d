#include "Expansion/KeyDownRules.h"
#include "Expansion/SnippetIndex.h"
#include "Expansion/TypingBuffer.h"
#include "Platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillmark;
using KeyDownRules::Rule;

namespace {

SnippetIndex indexOf(const QStringList& abbreviations)
{
    std::vector<SnippetRecord> records;
    for (const QString& a : abbreviations)
        records.push_back({a, QStringLiteral("body of ") + a, false, std::nullopt});
    return SnippetIndex(std::move(records));
}

KeyDownEvent key(const QString& characters, quint64 flags = 0, quint16 code = KeyCode::Other)
{
    return {code, flags, characters};
}

KeyDownEvent uncountedRepeats()
{
    KeyDownEvent event;
    event.uncountedRepeats = true;
    return event;
}

const QString kOwn = QStringLiteral("Quillmark");

KeyDownRules::Input input(KeyDownEvent event)
{
    KeyDownRules::Input in;
    in.flags = {true, false, false};
    in.frontmost = KeyDownRules::Frontmost{QStringLiteral("Editor")};
    in.ownIdentifier = kOwn;
    in.event = std::move(event);
    return in;
}

} // namespace

TEST(KeyDownRules, OneKeyAfterABufferedPrefix)
{
    struct Case {
        const char* name;
        QString buffered;
        std::function<void(KeyDownRules::Input&)> setup;
        KeyDownEvent event;
        Rule rule;
        QString bufferAfter;
        std::optional<QString> matched;
    };
    const auto none = [](KeyDownRules::Input&) {};
    const QString si = QStringLiteral("si");
    const std::vector<Case> cases{
        {"plain key completes the abbreviation", si, none, key("g"), Rule::Matched, "", "sig"},
        {"plain key without a match", si, none, key("x"), Rule::Appended, "six", std::nullopt},
        {"expansion off changes nothing", si, [](auto& in) { in.flags.isEnabled = false; }, key("g"), Rule::Inactive, si, std::nullopt},
        {"expansion running changes nothing", si, [](auto& in) { in.flags.isExpanding = true; }, key("g"), Rule::Inactive, si, std::nullopt},
        {"this application active empties", si, [](auto& in) { in.flags.isAppActive = true; }, key("g"), Rule::AppActive, "", std::nullopt},
        {"own application frontmost empties", si, [](auto& in) { in.frontmost->identifier = kOwn; }, key("g"), Rule::OwnAppFrontmost, "", std::nullopt},
        {"absent frontmost id never equals a present own id", si, [](auto& in) { in.frontmost->identifier.reset(); }, key("g"), Rule::Matched, "", "sig"},
        {"two absent ids are equal", si, [](auto& in) { in.frontmost->identifier.reset(); in.ownIdentifier.reset(); }, key("g"), Rule::OwnAppFrontmost, "", std::nullopt},
        {"unknown frontmost application: rule does not apply", si, [](auto& in) { in.frontmost.reset(); in.ownIdentifier.reset(); }, key("g"), Rule::Matched, "", "sig"},
        {"Control empties", si, none, key("\x07", KeyFlag::Control), Rule::Modifier, "", std::nullopt},
        {"Option empties", si, none, key("g", KeyFlag::Option), Rule::Modifier, "", std::nullopt},
        {"Command empties", si, none, key("g", KeyFlag::Command), Rule::Modifier, "", std::nullopt},
        {"Option-Delete empties instead of deleting", si, none, key("", KeyFlag::Option, KeyCode::Delete), Rule::Modifier, "", std::nullopt},
        {"Shift is no modifier of the mask", si, none, key("G", KeyFlag::Shift), Rule::Appended, "siG", std::nullopt},
        {"Caps Lock is no modifier of the mask", si, none, key("g", KeyFlag::CapsLock), Rule::Matched, "", "sig"},
        {"Delete removes the last character", si, none, key("\b", 0, KeyCode::Delete), Rule::Delete, "s", std::nullopt},
        {"Delete on an empty buffer", "", none, key("\b", 0, KeyCode::Delete), Rule::Delete, "", std::nullopt},
        {"Delete removes a whole user-perceived character", QStringLiteral("se\u0301"), none, key("", 0, KeyCode::Delete), Rule::Delete, "s", std::nullopt},
        {"Return empties", si, none, key("\r", 0, KeyCode::Return), Rule::ResetKey, "", std::nullopt},
        {"Home types nothing and keeps the buffer", si, none, key(""), Rule::NoText, si, std::nullopt},
        {"Forward Delete's character is appended", si, none, key(QStringLiteral("\u007f")), Rule::Appended, QStringLiteral("si\u007f"), std::nullopt},
        {"a control character keeps the buffer", si, none, key("\t"), Rule::NoText, si, std::nullopt},
        {"text with one control character keeps the buffer", si, none, key("g\x01"), Rule::NoText, si, std::nullopt},
        {"a composed key is appended whole", QStringLiteral("caf"), none, key(QStringLiteral("\u00e9")), Rule::Matched, "", QStringLiteral("caf\u00e9")},
        {"several characters of one event are appended whole", QStringLiteral("x"), none, key("sig"), Rule::Matched, "", "sig"},
        {"repeats nobody could count empty the buffer", si, none, uncountedRepeats(), Rule::UncountedRepeats, "", std::nullopt},
        {"uncounted repeats while off change nothing", si, [](auto& in) { in.flags.isEnabled = false; }, uncountedRepeats(), Rule::Inactive, si, std::nullopt},
    };
    const SnippetIndex index = indexOf({QStringLiteral("sig"), QStringLiteral("Sig!"), QStringLiteral("caf\u00e9")});
    for (const Case& c : cases) {
        TypingBuffer buffer;
        buffer.append(c.buffered);
        KeyDownRules::Input in = input(c.event);
        c.setup(in);
        const auto outcome = KeyDownRules::apply(in, buffer, &index);
        EXPECT_EQ(outcome.rule, c.rule) << c.name;
        EXPECT_EQ(buffer.text(), c.bufferAfter) << c.name;
        EXPECT_EQ(outcome.match.has_value(), c.matched.has_value()) << c.name;
        if (outcome.match && c.matched) {
            EXPECT_EQ(index.records()[outcome.match->index].abbreviation, *c.matched) << c.name;
        }
    }
}

TEST(KeyDownRules, EveryResetKeyEmptiesTheBuffer)
{
    const auto& codes = KeyDownRules::resetKeyCodes();
    const std::set<quint16> expected{36, 76, 48, 53, 123, 124, 125, 126, 122, 120, 99, 118, 96, 97,
                                     98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
    EXPECT_EQ(std::set<quint16>(codes.begin(), codes.end()), expected);
    // Home, End, Page Up, Page Down and Forward Delete are not reset keys.
    for (quint16 code : {115, 119, 116, 121, 117})
        EXPECT_FALSE(KeyDownRules::isResetKey(code)) << code;
    for (quint16 code : codes) {
        TypingBuffer buffer;
        buffer.append(QStringLiteral("si"));
        EXPECT_EQ(KeyDownRules::apply(input(key("", 0, code)), buffer, nullptr).rule, Rule::ResetKey) << code;
        EXPECT_TRUE(buffer.isEmpty()) << code;
    }
}

TEST(KeyDownRules, SequencesOfKeys)
{
    const auto run = [](const SnippetIndex& index, const std::vector<KeyDownEvent>& keys, TypingBuffer& buffer) {
        std::optional<QString> matched;
        for (const auto& k : keys) {
            const auto outcome = KeyDownRules::apply(input(k), buffer, &index);
            if (outcome.match)
                matched = index.records()[outcome.match->index].abbreviation;
        }
        return matched;
    };
    const KeyDownEvent backspace = key("\b", 0, KeyCode::Delete);
    {
        TypingBuffer buffer;
        EXPECT_EQ(run(indexOf({"sig"}), {key("s"), key("g"), backspace, key("i"), key("g")}, buffer), QStringLiteral("sig"));
    }
    {
        // First in list order wins over longer.
        TypingBuffer buffer;
        EXPECT_EQ(run(indexOf({"sig", "xsig"}), {key("x"), key("s"), key("i"), key("g")}, buffer), QStringLiteral("sig"));
        EXPECT_EQ(run(indexOf({"xsig", "sig"}), {key("x"), key("s"), key("i"), key("g")}, buffer), QStringLiteral("xsig"));
    }
    {
        // Shift for the capital: Sig matches Sig, not sig.
        TypingBuffer buffer;
        EXPECT_EQ(run(indexOf({"sig", "Sig"}), {key("S", KeyFlag::Shift), key("i"), key("g")}, buffer), QStringLiteral("Sig"));
    }
    {
        // 150 characters keep the last 100.
        TypingBuffer buffer;
        std::vector<KeyDownEvent> keys;
        for (int i = 0; i < 150; ++i)
            keys.push_back(key(QString(QChar(u'a' + i % 26))));
        EXPECT_EQ(run(indexOf({}), keys, buffer), std::nullopt);
        EXPECT_EQ(buffer.count(), 100);
        QString expected;
        for (int i = 50; i < 150; ++i)
            expected += QChar(u'a' + i % 26);
        EXPECT_EQ(buffer.text(), expected);
    }
    {
        // An abbreviation longer than the buffer can never match.
        const QString longAbbreviation(101, QLatin1Char('z'));
        TypingBuffer buffer;
        std::vector<KeyDownEvent> keys(120, key("z"));
        EXPECT_EQ(run(indexOf({longAbbreviation}), keys, buffer), std::nullopt);
    }
    {
        // No records, or only empty abbreviations: nothing matches.
        TypingBuffer buffer;
        EXPECT_EQ(run(indexOf({"", ""}), {key("s")}, buffer), std::nullopt);
        EXPECT_EQ(run(indexOf({}), {key("s")}, buffer), std::nullopt);
    }
}
