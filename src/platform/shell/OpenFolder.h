#pragma once

#include <QString>

#include <functional>

namespace sg::shell {

// Shows `folder` in the desktop's file manager (its default handler for
// folders) and returns at once; true when the request was handed over.
// The folder is not created here.
bool openFolder(const QString& folder);

// Replaces what openFolder does, for tests; an empty hook restores the
// desktop's file manager. Returns the hook that was set before.
using OpenFolderHook = std::function<bool(const QString& folder)>;
OpenFolderHook setOpenFolderHook(OpenFolderHook hook);

} // namespace sg::shell
