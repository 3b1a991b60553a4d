#include "Expansion/Panels/FillInPanel.h"

#include "Expansion/TextExpansionService.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/OnScreen.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark {

QPointer<FillInPanel> FillInPanel::s_current;

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPalette secondary(const QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    return palette;
}

class PanelPresenter final : public FillInPresenter {
public:
    void show(const FillInFields& fields, std::function<void(const Values&)> onComplete,
              std::function<void()> onCancel) override
    {
        FillInPanel::show(fields, std::move(onComplete), std::move(onCancel));
    }
    quint64 window() const override
    {
        const FillInPanel* form = FillInPanel::current();
        return form ? static_cast<quint64>(form->winId()) : 0;
    }
};

} // namespace

FillInPresenter& FillInPanel::presenter()
{
    static PanelPresenter instance;
    return instance;
}

void FillInPanel::install(TextExpansionService& engine)
{
    engine.setFillInPresenter(&presenter());
}

FillInPanel* FillInPanel::current()
{
    return s_current.data();
}

FillInPanel* FillInPanel::show(const FillInFields& fields, std::function<void(const Values&)> onComplete,
                               std::function<void()> onCancel)
{
    if (s_current)
        s_current->cancel();
    auto* panel = new FillInPanel(fields);
    panel->m_completion = std::move(onComplete);
    panel->m_cancellation = std::move(onCancel);
    s_current = panel;
    panel->QWidget::show();
    panel->raise();
    panel->activateWindow();
    // Sized and centred on the next turn of the event loop, once the layout knows its size.
    QPointer<FillInPanel> weak(panel);
    QTimer::singleShot(0, panel, [weak] {
        if (weak)
            weak->fitAndCenter();
    });
    return panel;
}

FillInPanel::FillInPanel(FillInFields fields)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_fields(std::move(fields))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("FillInPanel"));
    setWindowTitle(QStringLiteral("Complete Snippet"));
    resize(kWidth, 10);
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->setSizeConstraint(QLayout::SetMinimumSize);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 20, 20, 14);
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(SymbolIcon::icon(QStringLiteral("text.cursor")).pixmap(16, 16));
    icon->setPalette(secondary(this));
    auto* title = new QLabel(QStringLiteral("Complete Snippet"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    const QIcon closeIcon = SymbolIcon::icon(QStringLiteral("xmark.circle.fill"));
    if (closeIcon.isNull())
        close->setText(QStringLiteral("\u2715"));
    else
        close->setIcon(closeIcon);
    close->setToolTip(QStringLiteral("Cancel"));
    connect(close, &QToolButton::clicked, this, &FillInPanel::cancel);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);
    root->addLayout(header);
    root->addWidget(divider(this));

    auto* rows = new QVBoxLayout();
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(12);
    for (int i = 0; i < m_fields.size(); ++i) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(m_fields[i].label);
        label->setPalette(secondary(this));
        label->setFixedWidth(90);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* editor = new QLineEdit(this);
        editor->setObjectName(QStringLiteral("field%1").arg(i));
        connect(editor, &QLineEdit::returnPressed, this, [this, i] { returnPressed(i); });
        row->addWidget(label);
        row->addWidget(editor, 1);
        rows->addLayout(row);
        m_editors.push_back(editor);
    }
    root->addLayout(rows);
    root->addWidget(divider(this));

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(20, 14, 20, 14);
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &FillInPanel::cancel);
    auto* insertButton = new QPushButton(QStringLiteral("Insert"), this);
    insertButton->setObjectName(QStringLiteral("insertButton"));
    insertButton->setAutoDefault(false);
    insertButton->setDefault(true);
    connect(insertButton, &QPushButton::clicked, this, &FillInPanel::submit);
    buttons->addWidget(cancelButton);
    buttons->addWidget(insertButton);
    root->addLayout(buttons);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FillInPanel::cancel);
    for (const QKeySequence& sequence : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* submitShortcut = new QShortcut(sequence, this);
        submitShortcut->setContext(Qt::WindowShortcut);
        connect(submitShortcut, &QShortcut::activated, this, &FillInPanel::submit);
    }
}

QLineEdit* FillInPanel::fieldEditor(int index) const
{
    return index >= 0 && index < static_cast<int>(m_editors.size()) ? m_editors[static_cast<std::size_t>(index)] : nullptr;
}

void FillInPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_focusedOnce && !m_editors.empty()) {
        m_focusedOnce = true;
        m_editors.front()->setFocus(Qt::OtherFocusReason);
    }
}

void FillInPanel::fitAndCenter()
{
    const QSize fitting = sizeHint();
    resize(std::max(fitting.width(), kWidth), fitting.height());
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = OnScreen::availableArea(screen);
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}

FillInPanel::Values FillInPanel::enteredValues() const
{
    Values values;
    for (std::size_t i = 0; i < m_editors.size(); ++i)
        values.insert(m_fields[static_cast<qsizetype>(i)].label, m_editors[i]->text());
    return values;
}

void FillInPanel::returnPressed(int index)
{
    // The first field with this field's id decides, as ids are labels.
    int first = -1;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].id == m_fields[index].id) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return;
    if (first == m_fields.size() - 1)
        submit();
    else
        m_editors[static_cast<std::size_t>(first) + 1]->setFocus(Qt::TabFocusReason);
}

void FillInPanel::submit()
{
    complete(enteredValues());
}

void FillInPanel::complete(const Values& values)
{
    if (m_finished)
        return;
    m_finished = true;
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    m_cancellation = nullptr;
    if (completion)
        completion(values);
    finish();
}

void FillInPanel::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    auto cancellation = std::move(m_cancellation);
    m_completion = nullptr;
    m_cancellation = nullptr;
    if (cancellation)
        cancellation();
    finish();
}

void FillInPanel::finish()
{
    if (s_current == this)
        s_current = nullptr;
    hide();
    deleteLater();
}

void FillInPanel::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: a dismissal like the close button.
    if (!m_finished) {
        cancel();
    }
    event->accept();
}

void FillInPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void FillInPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

} // namespace quillmark
