// The window end-to-end tests type into. After every change it writes its text, caret position and
// the formats of the last paste to the file named by its first argument, so that a test can see
// exactly what an application received (the RTF of a rich paste included).

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSaveFile>
#include <QTextEdit>

namespace {

class TargetEdit final : public QTextEdit {
public:
    explicit TargetEdit(QString statePath) : m_statePath(std::move(statePath))
    {
        setAcceptRichText(false);
        connect(this, &QTextEdit::textChanged, this, &TargetEdit::writeState);
        connect(this, &QTextEdit::cursorPositionChanged, this, &TargetEdit::writeState);
    }

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        m_lastFormats = source->formats();
        m_lastRtf = source->data(QStringLiteral("text/rtf"));
        ++m_pastes;
        QTextEdit::insertFromMimeData(source);
        writeState();
    }

private:
    void writeState()
    {
        QJsonObject state{
            {QStringLiteral("text"), toPlainText()},
            {QStringLiteral("caret"), textCursor().position()},
            {QStringLiteral("pastes"), m_pastes},
            {QStringLiteral("formats"), QJsonArray::fromStringList(m_lastFormats)},
            {QStringLiteral("rtf"), QString::fromLatin1(m_lastRtf.toBase64())},
        };
        QSaveFile file(m_statePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
            file.commit();
        }
    }

    QString m_statePath;
    QStringList m_lastFormats;
    QByteArray m_lastRtf;
    int m_pastes = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TargetEdit edit(QString::fromLocal8Bit(argv[1]));
    edit.setWindowTitle(QStringLiteral("Quillmark E2E Target"));
    edit.resize(600, 300);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    return app.exec();
}
