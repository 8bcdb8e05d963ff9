/*
 * Hands a folder to the desktop's URL handler, unless a hook has been set in its place.
 */
#include "OpenFolder.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace sg::shell {

namespace {

OpenFolderHook& openFolderHook()
{
    static OpenFolderHook current; // used on the UI thread only
    return current;
}

} // namespace

bool openFolder(const QString& folder)
{
    // A set hook replaces the desktop call entirely, and its result is returned.
    if (openFolderHook()) {
        return openFolderHook()(folder);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

OpenFolderHook setOpenFolderHook(OpenFolderHook replacement)
{
    return std::exchange(openFolderHook(), std::move(replacement));
}

} // namespace sg::shell
