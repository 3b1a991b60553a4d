// The window end-to-end tests type into. After every change it writes its text, caret position and
// the formats of the last paste to the file named by its first argument, so that a test can see
// exactly what an application received (the RTF of a rich paste included). A second argument
// chooses the field: "rich" is a text edit that takes formatted pastes and also writes the
// formatting of every piece of its text, "line" a one-line field; without one it is a text edit
// that takes plain text only.

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextEdit>

#include <chrono>

namespace {

void writeState(const QString& path, const QJsonObject& state)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

// Every fragment of the document with the formatting a reader sees.
QJsonArray pieces(const QTextDocument& document)
{
    QJsonArray result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QBrush foreground = format.foreground();
            result.append(QJsonObject{
                {QStringLiteral("text"), fragment.text()},
                {QStringLiteral("bold"), format.fontWeight() >= QFont::DemiBold},
                {QStringLiteral("italic"), format.fontItalic()},
                {QStringLiteral("href"), format.isAnchor() ? format.anchorHref() : QString()},
                {QStringLiteral("color"), foreground.style() == Qt::NoBrush ? QString() : foreground.color().name()},
            });
        }
    }
    return result;
}

class TargetEdit final : public QTextEdit {
public:
    TargetEdit(QString statePath, bool rich) : m_statePath(std::move(statePath)), m_rich(rich)
    {
        setAcceptRichText(rich);
        connect(this, &QTextEdit::textChanged, this, &TargetEdit::save);
        connect(this, &QTextEdit::cursorPositionChanged, this, &TargetEdit::save);
    }

protected:
    // When each key arrived (steady clock, microseconds) and which it was ("G", "Backspace",
    // "Ctrl+V"), for measuring how long keys take.
    void keyPressEvent(QKeyEvent* event) override
    {
        m_keyArrivals.append(QString::number(now()));
        m_keyNames.append(QKeySequence(event->keyCombination()).toString());
        if (m_keyArrivals.size() > 64) {
            m_keyArrivals.removeFirst();
            m_keyNames.removeFirst();
        }
        QTextEdit::keyPressEvent(event);
    }

    // The paste's times as well: when the data was asked for and when it stood in the text. The
    // state is written once the text stands, not from the change signals inside the insert, so
    // that the target's own file writes are not counted as the paste's time.
    void insertFromMimeData(const QMimeData* source) override
    {
        const qint64 asked = now();
        m_inserting = true;
        QTextEdit::insertFromMimeData(source);
        const qint64 inPlace = now();
        m_inserting = false;
        m_lastFormats = source->formats();
        m_lastRtf = source->data(QStringLiteral("text/rtf"));
        ++m_pastes;
        m_lastPaste = {QString::number(asked), QString::number(inPlace)};
        save();
    }

private:
    void save()
    {
        if (m_inserting)
            return;
        QJsonObject state{
            {QStringLiteral("text"), toPlainText()},
            {QStringLiteral("caret"), textCursor().position()},
            {QStringLiteral("pastes"), m_pastes},
            {QStringLiteral("formats"), QJsonArray::fromStringList(m_lastFormats)},
            {QStringLiteral("rtf"), QString::fromLatin1(m_lastRtf.toBase64())},
            {QStringLiteral("keys"), QJsonArray::fromStringList(m_keyArrivals)},
            {QStringLiteral("keyNames"), QJsonArray::fromStringList(m_keyNames)},
            {QStringLiteral("lastPaste"), QJsonArray::fromStringList(m_lastPaste)},
        };
        if (m_rich)
            state.insert(QStringLiteral("pieces"), pieces(*document()));
        writeState(m_statePath, state);
    }

    QString m_statePath;
    bool m_rich;
    QStringList m_lastFormats;
    QByteArray m_lastRtf;
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    QStringList m_keyArrivals;
    QStringList m_keyNames;
    QStringList m_lastPaste;
    int m_pastes = 0;
    bool m_inserting = false;
};

class TargetLine final : public QLineEdit {
public:
    explicit TargetLine(QString statePath) : m_statePath(std::move(statePath))
    {
        connect(this, &QLineEdit::textChanged, this, &TargetLine::save);
        connect(this, &QLineEdit::cursorPositionChanged, this, &TargetLine::save);
    }

private:
    void save()
    {
        writeState(m_statePath, {{QStringLiteral("text"), text()}, {QStringLiteral("caret"), cursorPosition()}});
    }

    QString m_statePath;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString statePath = QString::fromLocal8Bit(argv[1]);
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::unique_ptr<QWidget> field;
    if (mode == u"line")
        field = std::make_unique<TargetLine>(statePath);
    else
        field = std::make_unique<TargetEdit>(statePath, mode == u"rich");
    field->setWindowTitle(QStringLiteral("Quillmark E2E Target"));
    field->resize(600, mode == u"line" ? 40 : 300);
    field->show();
    field->activateWindow();
    field->setFocus();
    return app.exec();
}
