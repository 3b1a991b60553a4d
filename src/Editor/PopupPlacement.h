#pragma once

class QWidget;

namespace quillmark {

// Shows a popup centred under its anchor, kept on the anchor's screen (above the anchor when
// there is no room below).
void popUpBelow(QWidget* popup, QWidget* anchor);

} // namespace quillmark
