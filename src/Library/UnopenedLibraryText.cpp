#include "Library/UnopenedLibraryText.h"

namespace quillmark::UnopenedLibraryText {

namespace {

// The system's words end a sentence of ours: one full stop, whatever they brought.
QString sentenceEnd(QString detail)
{
    detail = detail.trimmed();
    while (detail.endsWith(QLatin1Char('.')))
        detail.chop(1);
    return detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail + QLatin1Char('.');
}

} // namespace

QString title()
{
    return QStringLiteral("Your Snippet Library Could Not Be Opened");
}

QString explanation(const StoreOpenFailure& failure)
{
    switch (failure.reason) {
    case StoreOpenFailure::Reason::damaged:
        return QStringLiteral("The library file is damaged or is not a snippet library, so Quillmark cannot read it.");
    case StoreOpenFailure::Reason::unreadable:
        return QStringLiteral("Quillmark is not allowed to read and write the library file or its folder.");
    case StoreOpenFailure::Reason::inUse:
        return QStringLiteral("The library file is in use by another Quillmark, perhaps one running under another "
                              "account or on another computer.");
    case StoreOpenFailure::Reason::newerVersion:
        return QStringLiteral("The library file was saved by a newer version of Quillmark, which this version cannot open.");
    case StoreOpenFailure::Reason::diskFull:
        return QStringLiteral("The disk that holds the library file is full, so Quillmark cannot open it. Make room on the "
                              "disk, then start Quillmark again.");
    case StoreOpenFailure::Reason::unavailable:
        break;
    }
    return QStringLiteral("The library file could not be opened") + sentenceEnd(failure.detail);
}

QString leftUntouched()
{
    return QStringLiteral("The file was left untouched. Until a library is open, new snippets and changes cannot be saved.");
}

QString showInFolder()
{
    return QStringLiteral("Show in Folder");
}

QString startWithEmptyLibrary()
{
    return QStringLiteral("Start with an Empty Library…");
}

QString confirmTitle()
{
    return QStringLiteral("Start with an empty library?");
}

QString confirmMessage()
{
    return QStringLiteral("The library file is renamed with today’s date and time and stays in its folder; nothing is "
                          "deleted. A new, empty library takes its place. You can restore a backup into it from the "
                          "Backup & Sync settings.");
}

QString confirmButton()
{
    return QStringLiteral("Start with an Empty Library");
}

QString freshStartFailed(const StoreOpenFailure& failure, const QString& keptAs)
{
    QString text;
    if (failure.reason == StoreOpenFailure::Reason::inUse)
        text = QStringLiteral("No new library was started: the library file is still in use by another Quillmark.");
    else if (failure.reason == StoreOpenFailure::Reason::diskFull)
        text = QStringLiteral("No new library was started: the disk that holds the library file is full.");
    else
        text = QStringLiteral("No new library could be started") + sentenceEnd(failure.detail);
    if (!keptAs.isEmpty())
        text += QStringLiteral(" The old file was kept as “%1”.").arg(keptAs);
    else
        text += QStringLiteral(" The file was left where it is.");
    return text;
}

QString keptAs(const QString& path)
{
    return QStringLiteral("You are using a new, empty library. The file that could not be opened was kept as “%1”.").arg(path);
}

QString preferencesSetAside(const QString& path)
{
    return QStringLiteral("Your preferences file could not be read, so Quillmark started with its default settings. "
                          "The unreadable file was kept as “%1”.")
        .arg(path);
}

QString listTitle()
{
    return QStringLiteral("Library Not Open");
}

QString listSubtitle()
{
    return QStringLiteral("Your snippets are not shown because the library file could not be opened.");
}

} // namespace quillmark::UnopenedLibraryText
