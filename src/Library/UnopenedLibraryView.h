#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;

namespace quillmark {

class PersistenceController;

// What the library window shows while the snippet library file could not be opened: what
// happened, where the file is, that it was left untouched, and the two ways on: "Show in Folder"
// and "Start with an Empty Library…", which sets the file aside after a confirmation and opens a
// new library in its place.
class UnopenedLibraryView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        PersistenceController& persistence;
        // Opens a folder in the file manager.
        std::function<void(const QUrl&)> openUrl{};
    };

    static constexpr int textWidth = 440;

    explicit UnopenedLibraryView(Dependencies dependencies, QWidget* parent = nullptr);

    // Shows the store's current open failure (nothing changes while there is none).
    void refresh();

    void showInFolder();
    // Asks first; on "Start with an Empty Library" sets the file aside and opens a new library.
    void confirmFreshStart();

    QLabel* titleLabel() const { return m_title; }
    QLabel* explanationLabel() const { return m_explanation; }
    QLabel* pathLabel() const { return m_path; }
    QLabel* untouchedLabel() const { return m_untouched; }
    QPushButton* showInFolderButton() const { return m_showInFolder; }
    QPushButton* startButton() const { return m_start; }
    QLabel* errorLine() const { return m_error; }
    QMessageBox* presentedAlert() const;

signals:
    // A new library is open; `keptAs` is where the old file went (empty when there was none).
    void libraryStarted(const QString& keptAs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startFresh();
    void arrangeButtons(bool stacked);

    Dependencies m_deps;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_explanation;
    QLabel* m_path;
    QLabel* m_untouched;
    QPushButton* m_showInFolder;
    QPushButton* m_start;
    QLabel* m_error;
    QWidget* m_content = nullptr;
    QBoxLayout* m_buttons = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace quillmark
