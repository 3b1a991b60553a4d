#include "App/MenuBarContentView.h"

#include "App/ShellIcons.h"
#include "App/WindowNotifications.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/ProductWebsite.h"
#include "Foundation/Scheduler.h"

#include "Widgets/PaletteFollower.h"
#include "Widgets/RoundedCard.h"
#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A style sheet's palette() is read once, when it is applied: the colour is written out.
    PaletteFollower::setStyleSheet(line, [](const QPalette& palette) { return QStringLiteral("color: %1;").arg(palette.color(QPalette::Mid).name()); });
    return line;
}

QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

// The colours of the popup's secondary texts and of its warnings, as style sheets.
QString secondaryText(const QPalette& palette)
{
    // Not the placeholder colour: that is made for hints inside a field, fainter than a text must
    // be to read on the popup.
    return QStringLiteral("color: %1;").arg(cssColor(TextStyle::color(TextStyle::Tone::secondary, palette)));
}

QString warningText(const QPalette& palette)
{
    return QStringLiteral("color: %1;").arg(cssColor(TextStyle::orange(palette)));
}

QFont scaledFont(const QFont& base, double factor, bool bold = false)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

} // namespace

const QUrl MenuBarContentView::keyboardAccessHelpUrl(ProductWebsite::keyboardAccessHelp());

MenuBarContentView::MenuBarContentView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("menuBarContent"));
    setFixedWidth(contentWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    auto* symbol = new QLabel(header);
    PaletteFollower::follow(symbol, QStringLiteral("symbol"), [symbol] {
        symbol->setPixmap(ShellIcons::symbol(ShellIcons::Symbol::TextCursor, symbol->palette().color(QPalette::Highlight)).pixmap(16, 16));
    });
    auto* title = new QLabel(QStringLiteral("Quillmark"), header);
    title->setFont(scaledFont(font(), 1.0, true));
    m_switch = new ToggleSwitch(header);
    m_switch->setObjectName(QStringLiteral("expansionSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Text expansion"));
    m_switch->setAccessibleDescription(QStringLiteral("Toggles snippet expansion on or off"));
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) { m_deps.engine.setEnabled(on); });
    headerRow->addWidget(symbol);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    headerRow->addWidget(m_switch);
    column->addWidget(header);
    column->addWidget(divider(this));

    // Status row.
    m_statusRow = new QWidget(this);
    m_statusRow->setObjectName(QStringLiteral("statusRow"));
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(16, 8, 16, 8);
    statusLayout->setSpacing(6);
    m_statusDot = new QWidget(m_statusRow);
    m_statusDot->setObjectName(QStringLiteral("statusDot"));
    m_statusDot->setFixedSize(8, 8);
    m_statusLabel = new QLabel(m_statusRow);
    m_statusLabel->setObjectName(QStringLiteral("statusText"));
    m_countLabel = new QLabel(m_statusRow);
    m_countLabel->setObjectName(QStringLiteral("countText"));
    // Beside the longest status, the word that the library could not be opened takes two lines.
    m_countLabel->setWordWrap(true);
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {m_statusLabel, m_countLabel}) {
        label->setFont(scaledFont(font(), 0.92));
        PaletteFollower::setStyleSheet(label, secondaryText);
    }
    statusLayout->addWidget(m_statusDot);
    statusLayout->addWidget(m_statusLabel);
    statusLayout->addStretch(1);
    statusLayout->addWidget(m_countLabel);
    column->addWidget(m_statusRow);

    // Keyboard-access warning, only while access is missing.
    // Painted rather than styled: the texts inside keep following the palette.
    m_warning = new RoundedCard({.radius = 0, .fill = [](const QPalette& palette) {
                                     QColor background = TextStyle::orange(palette);
                                     background.setAlphaF(0.1);
                                     return background;
                                 }},
                                this);
    m_warning->setObjectName(QStringLiteral("accessibilityWarning"));
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(16, 8, 16, 8);
    warningRow->setSpacing(8);
    auto* warningSymbol = new QLabel(m_warning);
    PaletteFollower::follow(warningSymbol, QStringLiteral("symbol"), [warningSymbol] {
        warningSymbol->setPixmap(
            ShellIcons::symbol(ShellIcons::Symbol::Warning, TextStyle::orange(warningSymbol->palette())).pixmap(16, 16));
    });
    auto* warningTexts = new QVBoxLayout;
    warningTexts->setSpacing(2);
    auto* warningTitle = new QLabel(QStringLiteral("Keyboard Access Required"), m_warning);
    warningTitle->setFont(scaledFont(font(), 0.92, true));
    auto* warningHint = new QLabel(QStringLiteral("Log in to an X11 session"), m_warning);
    warningHint->setFont(scaledFont(font(), 0.85));
    PaletteFollower::setStyleSheet(warningHint, secondaryText);
    warningHint->setWordWrap(true);
    warningTexts->addWidget(warningTitle);
    warningTexts->addWidget(warningHint);
    auto* grant = new QPushButton(QStringLiteral("Grant"), m_warning);
    grant->setObjectName(QStringLiteral("grantButton"));
    grant->setDefault(true);
    grant->setFont(scaledFont(font(), 0.85));
    grant->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grant->setCursor(Qt::PointingHandCursor);
    PaletteFollower::setStyleSheet(grant, [](const QPalette& palette) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 5px; padding: 3px 10px; }")
            .arg(TextStyle::accentFill(palette).name(), palette.color(QPalette::HighlightedText).name());
    });
    connect(grant, &QPushButton::clicked, this, &MenuBarContentView::grantAccessibility);
    warningRow->addWidget(warningSymbol);
    warningRow->addLayout(warningTexts, 1);
    warningRow->addWidget(grant);
    column->addWidget(m_warning);
    column->addWidget(divider(this));

    // Rows.
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(2);
    auto* openRow = makeRow(QStringLiteral("openSnippetsRow"), QStringLiteral("Open Snippets"), ShellIcons::Symbol::Grid);
    connect(openRow, &QPushButton::clicked, this, &MenuBarContentView::openSnippets);
    auto* settingsRow = makeRow(QStringLiteral("settingsRow"), QStringLiteral("Settings"), ShellIcons::Symbol::Gear);
    connect(settingsRow, &QPushButton::clicked, this, &MenuBarContentView::openSettings);
    rows->addWidget(openRow);
    rows->addWidget(settingsRow);
    column->addLayout(rows);
    column->addWidget(divider(this));
    auto* quitRow = makeRow(QStringLiteral("quitRow"), QStringLiteral("Quit Quillmark"), ShellIcons::Symbol::Power);
    connect(quitRow, &QPushButton::clicked, this, &MenuBarContentView::quit);
    auto* quitHolder = new QVBoxLayout;
    quitHolder->setContentsMargins(0, 0, 0, 4);
    quitHolder->addWidget(quitRow);
    column->addLayout(quitHolder);

    connect(&m_deps.engine, &ExpansionEngine::stateChanged, this, &MenuBarContentView::refresh);
    connect(&m_deps.store, &SnippetStore::contentsChanged, this, &MenuBarContentView::refresh);
    connect(&m_deps.store, &SnippetStore::viewContextDidSave, this, &MenuBarContentView::refresh);
    connect(&m_deps.store, &SnippetStore::libraryOpened, this, &MenuBarContentView::refresh);
    refresh();
    // The fixed width, unless a larger desktop font needs more for the words that cannot wrap.
    layout()->activate();
    setFixedWidth(std::max(contentWidth, layout()->minimumSize().width()));
}

QPushButton* MenuBarContentView::makeRow(const QString& objectName, const QString& title, ShellIcons::Symbol symbol)
{
    auto* row = new QPushButton(title, this);
    PaletteFollower::follow(row, QStringLiteral("symbol"),
                            [row, symbol] { row->setIcon(ShellIcons::symbol(symbol, row->palette().color(QPalette::WindowText))); });
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setIconSize(QSize(16, 16));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    PaletteFollower::setStyleSheet(row, [](const QPalette& palette) {
        QColor hover = palette.color(QPalette::PlaceholderText);
        hover.setAlphaF(0.15);
        return QStringLiteral("QPushButton { text-align: left; padding: 7px 16px; border: none;"
                              " border-radius: 6px; background: transparent; }"
                              " QPushButton:hover { background: %1; }")
            .arg(cssColor(hover));
    });
    return row;
}

MenuBarContentView::StatusTone MenuBarContentView::statusTone(bool keyboardWatched, bool isEnabled)
{
    if (!keyboardWatched)
        return StatusTone::Warning;
    return isEnabled ? StatusTone::Active : StatusTone::Paused;
}

QString MenuBarContentView::statusText(bool keyboardWatched, bool isEnabled)
{
    switch (statusTone(keyboardWatched, isEnabled)) {
    case StatusTone::Warning:
        return QStringLiteral("Needs Keyboard Access");
    case StatusTone::Active:
        return QStringLiteral("Active");
    case StatusTone::Paused:
        break;
    }
    return QStringLiteral("Paused");
}

bool MenuBarContentView::keyboardWatched() const
{
    // A tap that ended by itself and waits to be started again watches nothing either.
    return m_deps.engine.accessibilityGranted() && m_deps.engine.hasEventTap();
}

QColor MenuBarContentView::statusColor() const
{
    switch (statusTone(keyboardWatched(), m_deps.engine.isEnabled())) {
    case StatusTone::Warning:
        return TextStyle::orange(palette());
    case StatusTone::Active:
        return TextStyle::green(palette());
    case StatusTone::Paused:
        break;
    }
    return palette().color(QPalette::PlaceholderText);
}

QString MenuBarContentView::countText(int count)
{
    return QString::number(count) + QStringLiteral(" snippet") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString MenuBarContentView::libraryUnavailableText()
{
    return QStringLiteral("Library could not be opened");
}

void MenuBarContentView::refresh()
{
    const bool watched = keyboardWatched();
    const bool enabled = m_deps.engine.isEnabled();
    {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(enabled);
    }
    m_switch->setToolTip(enabled ? QStringLiteral("Expansion enabled") : QStringLiteral("Expansion paused"));
    PaletteFollower::setStyleSheet(m_statusDot, [this](const QPalette&) {
        return QStringLiteral("#statusDot { background: %1; border-radius: 4px; }").arg(cssColor(statusColor()));
    });
    const QString status = statusText(watched, enabled);
    // No count of a library that is not there: an empty one would read as "0 snippets".
    const bool libraryOpen = m_deps.store.isLibraryOpen();
    const QString count = libraryOpen ? countText(m_deps.store.storedSnippetCount()) : libraryUnavailableText();
    m_statusLabel->setText(status);
    m_countLabel->setText(count);
    PaletteFollower::setStyleSheet(m_countLabel, libraryOpen ? secondaryText : warningText);
    m_statusRow->setAccessibleName(status + QStringLiteral(". ") + count);
    m_warning->setVisible(!watched);
    adjustSize();
}

void MenuBarContentView::openSnippets()
{
    if (m_deps.openMainWindow)
        m_deps.openMainWindow();
    emit dismissRequested();
}

void MenuBarContentView::openSettings()
{
    openSnippets();
    NotificationCenter* center = &m_deps.center;
    // Bound to the engine, not to this view: the popup may be closed (or gone) by then.
    m_deps.scheduler.after(settingsPanelDelay, &m_deps.engine, [center] { postOpenSettingsPanel(*center); });
}

void MenuBarContentView::quit()
{
    emit dismissRequested();
    if (m_deps.quit)
        m_deps.quit();
}

void MenuBarContentView::grantAccessibility()
{
    m_deps.engine.setAccessibilityGranted(m_deps.engine.isAccessibilityTrusted());
    if (m_deps.engine.accessibilityGranted() && !m_deps.engine.hasEventTap())
        m_deps.engine.startEventTap();
    if (m_deps.openUrl)
        m_deps.openUrl(keyboardAccessHelpUrl);
    refresh();
}

} // namespace quillmark
