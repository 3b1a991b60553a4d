#include "Library/UnopenedLibraryView.h"

#include "Library/UnopenedLibraryText.h"
#include "Store/PersistenceController.h"
#include "Widgets/Prompter.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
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

    // The texts wrap within a column of their own width, centred in the space the view fills; a
    // space too short for the column (a large font, a low window) scrolls it, so that the way out
    // of a damaged library can always be read and reached.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("unopenedScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: what it holds is.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("unopenedPage"));
    page->setAutoFillBackground(false);

    m_content = new QWidget(page);
    m_content->setObjectName(QStringLiteral("unopenedContent"));
    m_content->setMaximumWidth(textWidth);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_content->installEventFilter(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_symbol);
    for (QLabel* label : {m_title, m_explanation, m_path, m_untouched})
        column->addWidget(label);
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttons->setSpacing(12);
    arrangeButtons(false);
    column->addSpacing(4);
    column->addLayout(m_buttons);
    column->addWidget(m_error);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_content, 100);
    row->addStretch(1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    pageLayout->addStretch(1);
    pageLayout->addLayout(row);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Read, copy, act: in the order they are shown.
    setTabOrder(m_explanation, m_path);
    setTabOrder(m_path, m_showInFolder);
    setTabOrder(m_showInFolder, m_start);

    refresh();
}

void UnopenedLibraryView::arrangeButtons(bool stacked)
{
    if (!m_buttons->isEmpty() && (m_buttons->direction() == QBoxLayout::TopToBottom) == stacked)
        return;
    while (QLayoutItem* item = m_buttons->takeAt(0))
        delete item;
    m_buttons->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (!stacked)
        m_buttons->addStretch(1);
    for (QPushButton* button : {m_showInFolder, m_start})
        m_buttons->addWidget(button, 0, stacked ? Qt::AlignHCenter : Qt::Alignment());
    if (!stacked)
        m_buttons->addStretch(1);
}

bool UnopenedLibraryView::eventFilter(QObject* watched, QEvent* event)
{
    // Side by side while the column has room for both, one under the other where it has not.
    if (watched == m_content && event->type() == QEvent::Resize) {
        const int sideBySide = m_showInFolder->sizeHint().width() + m_buttons->spacing() + m_start->sizeHint().width();
        arrangeButtons(sideBySide > m_content->width());
    }
    return QWidget::eventFilter(watched, event);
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
