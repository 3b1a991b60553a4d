#include "support/ClipboardOwner.h"

#include "support/TargetWindow.h"
#include "support/XSession.h"

namespace quillmark::e2e {

ClipboardOwner::ClipboardOwner()
{
    m_process.setChildProcessModifier(&dieWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ClipboardOwner::~ClipboardOwner()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

bool ClipboardOwner::copy(const QByteArray& text)
{
    if (text.contains('\n'))
        return false;
    if (m_process.state() == QProcess::NotRunning) {
        m_process.start(QStringLiteral(QUILLMARK_E2E_CLIPBOARD_OWNER), {});
        if (!m_process.waitForStarted(10000))
            return false;
    }
    m_process.write(text + '\n');
    const bool answered = eventually([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 20000);
    return answered && m_process.readLine().trimmed() == "owned";
}

} // namespace quillmark::e2e
