#include "Library/UnopenedLibraryView.h"

#include "Library/UnopenedLibraryText.h"
#include "Store/PersistenceController.h"
#include "Widgets/Prompter.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

QLabel* wrappingLabel(QWidget* parent, const QString& objectName, TextStyle::Style style, TextStyle::Tone tone)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // File names and the system's words are user data, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    TextStyle::apply(label, style, tone);
    return label;
}

} // namespace

UnopenedLibraryView::UnopenedLibraryView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent),
      m_deps(std::move(dependencies)),
      m_symbol(new QLabel(this)),
      m_title(wrappingLabel(this, QStringLiteral("unopenedTitle"), TextStyle::Style::title3, TextStyle::Tone::primary)),
      m_explanation(wrappingLabel(this, QStringLiteral("unopenedExplanation"), TextStyle::Style::body, TextStyle::Tone::secondary)),
      m_path(wrappingLabel(this, QStringLiteral("unopenedPath"), TextStyle::Style::subheadline, TextStyle::Tone::primary)),
      m_untouched(wrappingLabel(this, QStringLiteral("unopenedUntouched"), TextStyle::Style::subheadline, TextStyle::Tone::secondary)),
      m_showInFolder(new QPushButton(UnopenedLibraryText::showInFolder(), this)),
      m_start(new QPushButton(UnopenedLibraryText::startWithEmptyLibrary(), this)),
      m_error(wrappingLabel(this, QStringLiteral("errorLine"), TextStyle::Style::subheadline, TextStyle::Tone::primary))
{
    setObjectName(QStringLiteral("unopenedLibrary"));
    m_symbol->setAlignment(Qt::AlignCenter);
    SymbolIcon::showTinted(m_symbol, QStringLiteral("exclamationmark.triangle"), 48, TextStyle::orange);
    m_title->setText(UnopenedLibraryText::title());
    // What went wrong and where are worth copying into a question to someone who can help.
    // Reached with Tab as well, so that the keyboard alone can select and copy them.
    for (QLabel* label : {m_explanation, m_path}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::StrongFocus);
    }
    m_untouched->setText(UnopenedLibraryText::leftUntouched());
    TextStyle::setTextColor(m_error, TextStyle::red, {QPalette::WindowText});
    m_error->hide();

    m_showInFolder->setObjectName(QStringLiteral("showInFolderButton"));
    m_start->setObjectName(QStringLiteral("startEmptyLibraryButton"));
    for (QPushButton* button : {m_showInFolder, m_start})
        button->setAutoDefault(false);
    connect(m_showInFolder, &QPushButton::clicked, this, &UnopenedLibraryView::showInFolder);
    connect(m_start, &QPushButton::clicked, this, &UnopenedLibraryView::confirmFreshStart);

    // The texts wrap within a column of their own width, centred in the space the view fills.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("unopenedContent"));
    content->setMaximumWidth(textWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_symbol);
    for (QLabel* label : {m_title, m_explanation, m_path, m_untouched})
        column->addWidget(label);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(m_showInFolder);
    buttons->addWidget(m_start);
    buttons->addStretch(1);
    column->addSpacing(4);
    column->addLayout(buttons);
    column->addWidget(m_error);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    // Read, copy, act: in the order they are shown.
    setTabOrder(m_explanation, m_path);
    setTabOrder(m_path, m_showInFolder);
    setTabOrder(m_showInFolder, m_start);

    refresh();
}

void UnopenedLibraryView::refresh()
{
    const auto& failure = m_deps.persistence.openFailure();
    if (!failure)
        return;
    m_explanation->setText(UnopenedLibraryText::explanation(*failure));
    m_path->setText(failure->path);
}

void UnopenedLibraryView::showInFolder()
{
    const auto& failure = m_deps.persistence.openFailure();
    if (failure && m_deps.openUrl)
        m_deps.openUrl(QUrl::fromLocalFile(QFileInfo(failure->path).absolutePath()));
}

void UnopenedLibraryView::confirmFreshStart()
{
    if (m_confirmation && m_confirmation->isVisible())
        return;
    QPointer<UnopenedLibraryView> self(this);
    m_confirmation = Prompter::show(window(), {.title = UnopenedLibraryText::confirmTitle(),
                                               .message = UnopenedLibraryText::confirmMessage(),
                                               .buttons = {{UnopenedLibraryText::confirmButton(), Prompter::Role::Destructive,
                                                            [self] {
                                                                if (self)
                                                                    self->startFresh();
                                                            }},
                                                           {Prompter::cancelText(), Prompter::Role::Cancel, {}}}});
}

void UnopenedLibraryView::startFresh()
{
    const PersistenceController::FreshStart result = m_deps.persistence.startWithEmptyLibrary();
    if (!result.started) {
        m_error->setText(UnopenedLibraryText::freshStartFailed(result.failure.value_or(StoreOpenFailure{}), result.keptAs));
        m_error->show();
        refresh();
        return;
    }
    m_error->hide();
    emit libraryStarted(result.keptAs);
}

QMessageBox* UnopenedLibraryView::presentedAlert() const
{
    return m_confirmation && m_confirmation->isVisible() ? m_confirmation.data() : nullptr;
}

} // namespace quillmark
