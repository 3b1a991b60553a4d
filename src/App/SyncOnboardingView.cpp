#include "App/SyncOnboardingView.h"

#include "Editor/SheetParts.h"
#include "Foundation/Scheduler.h"
#include "Store/PersistenceController.h"
#include "Widgets/Divider.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"
#include "Widgets/WindowTitleWidth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace quillmark {

namespace {

QLabel* textLabel(const QString& text, TextStyle::Style style, TextStyle::Tone tone, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    TextStyle::apply(label, style, tone);
    return label;
}

// A symbol as tall as a line of `style`, in one colour.
QLabel* symbolLabel(const QString& symbol, TextStyle::Style style, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(symbol);
    const int size = QFontMetrics(TextStyle::font(style, QApplication::font())).height();
    label->setPixmap(SymbolIcon::tinted(symbol, size, color, parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// One of the two choices: a row that is a button as a whole, its symbol, title and description,
// and a chevron at the trailing edge, on a tinted rounded background.
class OptionRow final : public QAbstractButton {
public:
    struct Content {
        QString symbol;
        QColor symbolColor;
        QString title;
        QString description;
        bool highlighted = false;
    };

    OptionRow(const Content& content, QWidget* parent) : QAbstractButton(parent), m_highlighted(content.highlighted)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(content.title);
        setAccessibleDescription(content.description);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(14);

        QLabel* symbol = symbolLabel(content.symbol, TextStyle::Style::title2, content.symbolColor, this);
        symbol->setFixedWidth(28);
        symbol->setContentsMargins(0, 1, 0, 0);
        row->addWidget(symbol, 0, Qt::AlignTop);

        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        QLabel* title = textLabel(content.title, TextStyle::Style::body, TextStyle::Tone::primary, this);
        title->setObjectName(QStringLiteral("optionTitle"));
        QFont titleFont = title->font();
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        column->addWidget(title);
        QLabel* description = textLabel(content.description, TextStyle::Style::caption, TextStyle::Tone::secondary, this);
        description->setObjectName(QStringLiteral("optionDescription"));
        description->setWordWrap(true);
        column->addWidget(description);
        row->addLayout(column, 1);

        QLabel* chevron = symbolLabel(QStringLiteral("chevron.right"), TextStyle::Style::caption,
                                      TextStyle::color(TextStyle::Tone::tertiary, QApplication::palette()), this);
        chevron->setContentsMargins(0, 3, 0, 0);
        row->addWidget(chevron, 0, Qt::AlignTop);

        // The row is one button: its parts never take a click for themselves.
        for (QWidget* part : findChildren<QWidget*>())
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QPalette& palette = this->palette();
        const QColor accent = TextStyle::accent(palette);
        const QColor secondary = TextStyle::color(TextStyle::Tone::secondary, palette);
        QColor fill = m_highlighted ? accent : secondary;
        fill.setAlphaF(m_highlighted ? 0.08 : 0.06);
        if (isDown())
            fill.setAlphaF(fill.alphaF() * 2);
        QColor border = m_highlighted ? accent : secondary;
        border.setAlphaF(m_highlighted ? 0.25 : 0.15);

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, fill);
        if (hasFocus()) {
            // Where the keyboard is, for a row chosen with Space.
            painter.setPen(QPen(accent, 2));
        } else {
            painter.setPen(QPen(border, 1));
        }
        painter.drawPath(shape);
    }

private:
    bool m_highlighted;
};

} // namespace

SyncOnboardingView::SyncOnboardingView(Dependencies dependencies, Callbacks callbacks, QWidget* parent)
    : QDialog(parent), m_deps(dependencies), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("syncOnboardingView"));
    setWindowTitle(QStringLiteral("First snippet saved!"));
    const QPalette palette = QApplication::palette();

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* headline = new QHBoxLayout;
    headline->setSpacing(10);
    headline->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), TextStyle::Style::title2, TextStyle::green(palette), this),
                        0, Qt::AlignVCenter);
    QLabel* title = textLabel(QStringLiteral("First snippet saved!"), TextStyle::Style::title3, TextStyle::Tone::primary, this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    headline->addWidget(title, 1, Qt::AlignVCenter);
    header->addLayout(headline);
    QLabel* subtitle =
        textLabel(QStringLiteral("Choose how to keep your snippets safe."), TextStyle::Style::body, TextStyle::Tone::secondary, this);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    content->addLayout(header);

    content->addWidget(makeDivider(this));

    auto* enableRow = new OptionRow(
        {.symbol = QStringLiteral("icloud.fill"),
         .symbolColor = TextStyle::blue(palette),
         .title = QStringLiteral("Enable Folder Sync"),
         .description = QStringLiteral("Automatically backs up and syncs your snippets across all your computers through your file-sync service. The app will relaunch to activate."),
         .highlighted = true},
        this);
    enableRow->setObjectName(QStringLiteral("enableSyncRow"));
    connect(enableRow, &QAbstractButton::clicked, this, &SyncOnboardingView::enableICloudSync);
    content->addWidget(enableRow);
    m_enableSyncRow = enableRow;

    // No backup is ever made on a schedule: the row promises only what the Backup & Sync page does.
    auto* backupRow = new OptionRow({.symbol = QStringLiteral("externaldrive.fill"),
                                     .symbolColor = TextStyle::color(TextStyle::Tone::secondary, palette),
                                     .title = QStringLiteral("Set Up Backup"),
                                     .description = QStringLiteral("Save backup files to a folder on this computer or an external drive."),
                                     .highlighted = false},
                                    this);
    backupRow->setObjectName(QStringLiteral("backupRow"));
    connect(backupRow, &QAbstractButton::clicked, this, &SyncOnboardingView::setUpBackup);
    content->addWidget(backupRow);
    m_backupRow = backupRow;

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 2, 0, 0);
    footer->addStretch(1);
    m_maybeLaterButton = new QPushButton(QStringLiteral("Maybe Later"), this);
    m_maybeLaterButton->setObjectName(QStringLiteral("maybeLaterButton"));
    m_maybeLaterButton->setFlat(true);
    m_maybeLaterButton->setAutoDefault(false);
    m_maybeLaterButton->setCursor(Qt::PointingHandCursor);
    TextStyle::apply(m_maybeLaterButton, TextStyle::Style::subheadline, TextStyle::Tone::secondary);
    TextStyle::setTextColor(
        m_maybeLaterButton, [](const QPalette& palette) { return TextStyle::color(TextStyle::Tone::secondary, palette); },
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText});
    connect(m_maybeLaterButton, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onDismiss)
            m_callbacks.onDismiss();
    });
    footer->addWidget(m_maybeLaterButton);
    content->addLayout(footer);

    // As a window of its own it has a title bar, which shows its title and the application's name.
    SheetParts::fitHeight(this, std::max(sheetWidth, windowWidthForTitle(windowTitle())));
}

ContentView::SyncOnboardingFactory SyncOnboardingView::factory(Dependencies dependencies)
{
    return [dependencies](std::function<void()> onDismiss, std::function<void()> onOpenBackupSettings,
                          std::function<void(std::function<void()>)> beforeRelaunch, QWidget* parent) -> QDialog* {
        return new SyncOnboardingView(dependencies,
                                      {.onDismiss = std::move(onDismiss),
                                       .onOpenBackupSettings = std::move(onOpenBackupSettings),
                                       .beforeRelaunch = std::move(beforeRelaunch)},
                                      parent);
    };
}

void SyncOnboardingView::enableICloudSync()
{
    // Taken first: dismissing may take this sheet down.
    const Callbacks callbacks = m_callbacks;
    Scheduler& scheduler = m_deps.scheduler;
    PersistenceController& persistence = m_deps.persistence;
    if (callbacks.onDismiss)
        callbacks.onDismiss();
    // Not tied to the sheet: the relaunch follows whether or not the sheet is still there.
    auto relaunch = [&scheduler, &persistence] {
        scheduler.after(relaunchDelay, &persistence, [&persistence] { persistence.enableICloudSyncAndRelaunch(); });
    };
    if (callbacks.beforeRelaunch)
        callbacks.beforeRelaunch(relaunch);
    else
        relaunch();
}

void SyncOnboardingView::setUpBackup()
{
    const Callbacks callbacks = m_callbacks;
    if (callbacks.onDismiss)
        callbacks.onDismiss();
    if (callbacks.onOpenBackupSettings)
        callbacks.onOpenBackupSettings();
}

void SyncOnboardingView::reject()
{
    if (m_callbacks.onDismiss)
        m_callbacks.onDismiss();
}

} // namespace quillmark
