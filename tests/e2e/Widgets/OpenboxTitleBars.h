#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

typedef struct _XDisplay Display;
typedef struct _PangoContext PangoContext;

namespace quillmark::e2e {

// The window manager's frame around a client window, as it lies on the screen: the whole frame,
// the client inside it and the part of its title bar the title is drawn in (openbox draws it in a
// window of its own, between the icon and the buttons).
struct TitleBar {
    QRect frame;
    QRect client;
    QRect label;
    // What the client asked the title bar to show (_NET_WM_NAME).
    QString title;
};

// The font openbox draws an active window's title in, as its configuration names it; what the
// configuration leaves out is openbox's own default.
struct TitleFont {
    QString family = QStringLiteral("sans");
    double points = 8;
    bool bold = true;
    bool italic = false;
};

// Openbox's title bars on the session's display, read through a connection of their own.
class OpenboxTitleBars final {
public:
    OpenboxTitleBars();
    ~OpenboxTitleBars();
    OpenboxTitleBars(const OpenboxTitleBars&) = delete;
    OpenboxTitleBars& operator=(const OpenboxTitleBars&) = delete;

    // The frame openbox put around `client`; none while it has none.
    std::optional<TitleBar> of(unsigned long client) const;

    // The font of the configuration the running openbox loaded (_OB_CONFIG_FILE on the root
    // window); none while it names no file.
    std::optional<TitleFont> activeTitleFont() const;

    // How wide `text` is in `font`, measured as openbox measures a title: the logical width of a
    // Pango layout on Xft, at this display's resolution.
    int textWidth(const QString& text, const TitleFont& font) const;

    // What the screen shows of `area`, in the server's pixels.
    QImage grab(const QRect& area) const;

    // Openbox leaves two pixels blank on either side of a title; a title wider than the rest of
    // its label is cut in the middle.
    static constexpr int kTitleEdges = 4;

private:
    Display* m_display = nullptr;
    PangoContext* m_pango = nullptr;
};

} // namespace quillmark::e2e
