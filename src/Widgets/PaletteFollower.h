#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace quillmark {

// Keeps what a widget makes of a palette (a text colour, a tinted icon) in step with it: the
// colours a widget is given when it is built would otherwise stay those of the palette of that
// moment, dark on dark once the desktop turns dark while the app runs.
class PaletteFollower final : public QObject {
public:
    // Runs `restyle` now and again whenever the palette of the widget or of its parent changes (a
    // new application palette, a parent given a palette of its own, a move to another parent). A
    // widget has one follower per `purpose`: a later one for the same purpose replaces the
    // earlier. It goes with the widget.
    static void follow(QWidget* widget, const QString& purpose, std::function<void()> restyle);

    // The palette the widget takes from around it, without the colours it set on itself: its
    // parent's, or the application's for a window.
    static QPalette inherited(const QWidget* widget);

    // A style sheet made of the palette the widget takes from around it, made again when that
    // palette changes.
    static void setStyleSheet(QWidget* widget, std::function<QString(const QPalette&)> sheet);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PaletteFollower(QWidget* widget);
    QWidget* widget() const;
    // A colour set on the widget alone leaves its palette as it was when only the parent's text
    // colour changes: the parent is watched too.
    void watchParent();
    void restyle();

    std::function<void()> m_restyle;
    std::function<void()> m_next;
    QPointer<QWidget> m_parent;
    bool m_restyling = false;
};

} // namespace quillmark
